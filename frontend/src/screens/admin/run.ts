// How the panel runs a request: the busy flag comes back whatever happens,
// and a failure (no answer in time, an unreadable answer) goes to the console
// with a short label. A refusal for want of a session is also told to the
// panel, which says so and leads to the sign-in.
import { SessionEnded } from "../../api/server";
import { errorText } from "../../core/errorText";

export const SESSION_ENDED_TEXT = "La sesión ha caducado. Inicia sesión de nuevo.";

let sessionEndedHandler: (() => void) | null = null;

/** The panel's handler of an ended session, while it is shown; answers its removal. */
export function whenSessionEnds(handler: () => void): () => void {
  sessionEndedHandler = handler;
  return () => {
    if (sessionEndedHandler === handler) sessionEndedHandler = null;
  };
}

/** True when the failure is the session's end, which is then reported to the panel. */
export function reportSessionEnd(e: unknown): boolean {
  if (!(e instanceof SessionEnded)) return false;
  sessionEndedHandler?.();
  return true;
}

export async function withBusy(
  setBusy: (busy: boolean) => void,
  label: string,
  work: () => Promise<void>,
): Promise<boolean> {
  setBusy(true);
  try {
    await work();
    return true;
  } catch (e) {
    console.error(`${label}:`, errorText(e));
    reportSessionEnd(e);
    return false;
  } finally {
    setBusy(false);
  }
}

/** Runs a request without a busy flag; false when it failed. */
export const attempt = (label: string, work: () => Promise<void>) => withBusy(() => {}, label, work);

export function objectField<T>(body: unknown, key: string): T | undefined {
  if (body === null || typeof body !== "object" || Array.isArray(body)) return undefined;
  return (body as Record<string, unknown>)[key] as T | undefined;
}
