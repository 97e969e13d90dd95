// A Microsoft sign-in started from a screen: the core answers the start at
// once and tells the outcome later through two events. The listeners live
// as long as the screen's scope, so a sign-in that never reports back holds
// nothing once the screen is left.

import { createSignal, type Accessor } from "solid-js";
import { LOGIN_ERROR, LOGIN_SUCCESS, startMsLogin } from "../api/accounts";
import { errorText } from "../core/errorText";
import type { Scope } from "../core/scope";

export interface SignInHandlers {
  /** "login-success" arrived; its payload is not read. */
  onSuccess(): void;
  /** "login-error" arrived with this message. */
  onError(message: string): void;
  /** `start_ms_login` refused to start (e.g. a sign-in is already open). */
  onStartFailed(message: string): void;
}

export interface MicrosoftSignIn {
  /** True from a start until its outcome is known. */
  signingIn: Accessor<boolean>;
  /** Starts a sign-in; does nothing while one from this screen is under way. */
  start(): Promise<void>;
  /** Settles once both events are listened to. */
  ready: Promise<void>;
}

export function createMicrosoftSignIn(scope: Scope, handlers: SignInHandlers): MicrosoftSignIn {
  const [signingIn, setSigningIn] = createSignal(false);

  const ready = Promise.all([
    scope.listen(LOGIN_SUCCESS, () => {
      setSigningIn(false);
      handlers.onSuccess();
    }),
    scope.listen<unknown>(LOGIN_ERROR, (e) => {
      setSigningIn(false);
      handlers.onError(errorText(e.payload));
    }),
  ]).then(
    () => undefined,
    (e) => console.error("Failed to listen to the sign-in events:", errorText(e)),
  );

  async function start() {
    if (signingIn()) return;
    setSigningIn(true);
    try {
      await startMsLogin();
    } catch (e) {
      if (!scope.alive) return;
      setSigningIn(false);
      handlers.onStartFailed(errorText(e));
    }
  }

  return { signingIn, start, ready };
}
