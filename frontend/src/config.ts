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

/** Modrinth's public web API (project and team details). */
export const MODRINTH_API_URL: string = normalizeBase(
  import.meta.env.VITE_MODRINTH_API_URL || "https://api.modrinth.com",
);

/** Public Minecraft avatar service: "/avatar/<name>". */
export const AVATAR_URL: string = normalizeBase(import.meta.env.VITE_AVATAR_URL || "https://mc-heads.net");

/** The game server the launch joins, as shown to the player. */
export const GAME_SERVER_ADDRESS: string = (import.meta.env.VITE_GAME_SERVER_ADDRESS || "play.hollowfen.net").trim();
