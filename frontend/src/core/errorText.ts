// Why a failed call failed, as text: the core rejects with plain text, and
// screens show or log that text whatever else reached them.

/** The core rejects with plain text; anything else is turned into text too. */
export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  try {
    return JSON.stringify(reason) ?? String(reason);
  } catch {
    return String(reason);
  }
}
