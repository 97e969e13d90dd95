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

// ---- main page: outside services and links ----

/** Minecraft server-status service (GET /3/<server address>). */
export const STATUS_SERVICE_URL: string = normalizeBase(
  import.meta.env.VITE_STATUS_SERVICE_URL || "https://api.mcsrvstat.us",
);
/** The game server whose players the status service counts. */
export const GAME_SERVER_ADDRESS: string = (import.meta.env.VITE_GAME_SERVER_ADDRESS || "play.hollowfen.net").trim();
/** Avatar service: the default face at /avatar/steve. */
export const AVATAR_SERVICE_URL: string = normalizeBase(import.meta.env.VITE_AVATAR_SERVICE_URL || "https://mc-heads.net");
/** Image proxy: skin pictures of the Minecraft texture host, at its root path with ?url=. */
export const IMAGE_PROXY_URL: string = normalizeBase(import.meta.env.VITE_IMAGE_PROXY_URL || "https://wsrv.nl");
export const DISCORD_URL: string = import.meta.env.VITE_DISCORD_URL || "https://discord.gg/hollowfen";
/** The server's web site; its rules page is /normativa. */
export const WEBSITE_URL: string = normalizeBase(import.meta.env.VITE_WEBSITE_URL || "https://hollowfen.net");
export const SHOP_URL: string = import.meta.env.VITE_SHOP_URL || "https://tienda.hollowfen.net";
export const X_URL: string = import.meta.env.VITE_X_URL || "https://x.com/hollowfen";
export const CREATOR_ONE_NAME: string = import.meta.env.VITE_CREATOR_ONE_NAME || "Brezo";
export const CREATOR_ONE_URL: string = import.meta.env.VITE_CREATOR_ONE_URL || "https://www.youtube.com/@brezo";
export const CREATOR_TWO_NAME: string = import.meta.env.VITE_CREATOR_TWO_NAME || "Tallo";
export const CREATOR_TWO_URL: string = import.meta.env.VITE_CREATOR_TWO_URL || "https://www.youtube.com/@tallo";
/** The looping video of the alternate logo in golden mode. */
export const LOGO_VIDEO_URL: string = import.meta.env.VITE_LOGO_VIDEO_URL || "https://hollowfen.net/media/logo.mp4";
