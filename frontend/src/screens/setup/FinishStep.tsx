// The last step: the logo and a filling bar while the wizard finishes.
export default function FinishStep() {
  return (
    <section class="setup-step step-finish">
      <img class="setup-logo" src="/logo.png" alt="VT Logo" />
      <div class="setup-bar">
        <div class="setup-bar-fill" />
      </div>
      <p class="setup-preparing">Preparando tu experiencia...</p>
    </section>
  );
}
