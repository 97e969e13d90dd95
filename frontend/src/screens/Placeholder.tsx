// Stand-in for a screen that is not built yet: fills the window, starts nothing.
export default function Placeholder(props: { name: string }) {
  return (
    <div class="screen-placeholder" data-screen={props.name}>
      <style>{`.screen-placeholder{display:flex;align-items:center;justify-content:center;color:#52525b}`}</style>
      <span>{props.name}</span>
    </div>
  );
}
