// The main page's background, moved against the pointer.
import type { Scope } from "../../core/scope";

export interface ParallaxControls {
  /** The pointer moved to (x, y) in the window. */
  follow(x: number, y: number): void;
  /** The window changed its size. */
  resize(): void;
}

export default function Parallax(props: { scope: Scope; controls: (controls: ParallaxControls) => void }) {
  let background!: HTMLDivElement;

  // The latest pointer position is painted at the next animation frame, as a
  // transform only, so a burst of moves costs one style change.
  let frame: number | undefined;
  let pointerX = 0;
  let pointerY = 0;
  let width = window.innerWidth;
  let height = window.innerHeight;
  const paintBackground = () => {
    frame = undefined;
    const x = (pointerX / width - 0.5) * 2;
    const y = (pointerY / height - 0.5) * 2;
    background.style.transform = `translate(${x * -15}px, ${y * -15}px) scale(1.05)`;
  };
  props.scope.onDispose(() => {
    if (frame !== undefined) cancelAnimationFrame(frame);
  });

  props.controls({
    follow(x, y) {
      pointerX = x;
      pointerY = y;
      if (frame === undefined) frame = requestAnimationFrame(paintBackground);
    },
    resize() {
      width = window.innerWidth;
      height = window.innerHeight;
    },
  });

  return <div class="parallax-bg" ref={background} style={{ transform: "translate(0px, 0px) scale(1.05)" }} />;
}
