// How the panel runs a request: the busy flag comes back whatever happens,
// and a failure (no answer in time, an unreadable answer) goes to the console
// with a short label.
import { errorText } from "../../core/bridge";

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
