// Build settings of the page. Each is a Vite variable read at build time;
// the defaults are the public values.

/** Strips the trailing slashes a hand-set value may carry. */
export function normalizeBase(value: string): string {
  return value.trim().replace(/\/+$/, "");
}

/**
 * Where a development build finds the stand-in world that plays every
 * outside service; empty in a release build.
 */
export const WORLD_BASE: string = normalizeBase(import.meta.env.VITE_WORLD_BASE ?? "");

/**
 * An outside address: its own variable when set, else the stand-in world's
 * service in a development build, else the public default.
 */
export function outsideAddress(
  own: string | undefined,
  publicDefault: string,
  worldPath: string,
  world: string = WORLD_BASE,
): string {
  if (own && own.trim()) return normalizeBase(own);
  if (world) return world + worldPath;
  return publicDefault;
}

/** Server web API base address, also handed to the core as `apiBase`. */
export const API_BASE: string = outsideAddress(import.meta.env.VITE_API_BASE, "https://api.hollowfen.net", "/server");

/** Crash-report DSN of the page; empty means no reports are sent. */
export const SENTRY_DSN: string = (import.meta.env.VITE_SENTRY_DSN ?? "").trim();
