// The button that starts a Microsoft sign-in (see microsoftSignIn.ts for the
// flow behind it). Disabled while a sign-in from this screen is under way.

export interface MicrosoftSignInButtonProps {
  signingIn: boolean;
  onStart(): void;
  label?: string;
  busyLabel?: string;
  class?: string;
}

export default function MicrosoftSignInButton(props: MicrosoftSignInButtonProps) {
  return (
    <button
      class={props.class ?? "ms-signin-button"}
      classList={{ busy: props.signingIn }}
      disabled={props.signingIn}
      onClick={() => props.onStart()}
    >
      {props.signingIn ? (props.busyLabel ?? "Iniciando...") : (props.label ?? "Iniciar Sesión con Microsoft")}
    </button>
  );
}
