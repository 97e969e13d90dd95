// Build settings of the page. Each is a Vite variable read at build time;
// the defaults are the public values.

/** Strips the trailing slashes a hand-set value may carry. */
export function normalizeBase(value: string): string {
  return value.trim().replace(/\/+$/, "");
}

/** Server web API base address, also handed to the core as `apiBase`. */
export const API_BASE: string = normalizeBase(
  import.meta.env.VITE_API_BASE || "https://api.hollowfen.net",
);

/** Crash-report DSN of the page; empty means no reports are sent. */
export const SENTRY_DSN: string = (import.meta.env.VITE_SENTRY_DSN ?? "").trim();
