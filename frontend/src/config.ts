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
export const API_BASE: string = outsideAddress(import.meta.env.VITE_API_BASE, `https://${__VT_API_HOST__}`, "/server");

/** Crash-report DSN of the page; empty means no reports are sent. */
export const SENTRY_DSN: string = (import.meta.env.VITE_SENTRY_DSN ?? "").trim();

// ---- main page: outside services and links ----

/** Minecraft server-status service (GET /3/<server address>). */
export const STATUS_SERVICE_URL = outsideAddress(
  import.meta.env.VITE_STATUS_SERVICE_URL,
  "https://api.mcsrvstat.us",
  "/mcstatus",
);
/** The game server whose players the status service counts (a host name, not an address). */
export const GAME_SERVER_ADDRESS: string = (import.meta.env.VITE_GAME_SERVER_ADDRESS || "play.hollowfen.net").trim();
/** Avatar service: the default face at /avatar/steve. */
export const AVATAR_SERVICE_URL = outsideAddress(
  import.meta.env.VITE_AVATAR_SERVICE_URL,
  "https://mc-heads.net",
  "/avatars",
);
/** Image proxy: skin pictures of the Minecraft texture host, at its root path with ?url=. */
export const IMAGE_PROXY_URL = outsideAddress(import.meta.env.VITE_IMAGE_PROXY_URL, "https://wsrv.nl", "/imgproxy");
export const DISCORD_URL = outsideAddress(
  import.meta.env.VITE_DISCORD_URL,
  "https://discord.gg/hollowfen",
  "/site/discord",
);
/** The server's web site; its rules page is /normativa. */
export const WEBSITE_URL = outsideAddress(import.meta.env.VITE_WEBSITE_URL, "https://hollowfen.net", "/site/web");
export const SHOP_URL = outsideAddress(import.meta.env.VITE_SHOP_URL, "https://tienda.hollowfen.net", "/site/tienda");
export const X_URL = outsideAddress(import.meta.env.VITE_X_URL, "https://x.com/hollowfen", "/site/x");
export const CREATOR_ONE_NAME: string = import.meta.env.VITE_CREATOR_ONE_NAME || "Brezo";
export const CREATOR_ONE_URL = outsideAddress(
  import.meta.env.VITE_CREATOR_ONE_URL,
  "https://www.youtube.com/@brezo",
  "/site/creator-one",
);
export const CREATOR_TWO_NAME: string = import.meta.env.VITE_CREATOR_TWO_NAME || "Tallo";
export const CREATOR_TWO_URL = outsideAddress(
  import.meta.env.VITE_CREATOR_TWO_URL,
  "https://www.youtube.com/@tallo",
  "/site/creator-two",
);
/** The looping video of the alternate logo in golden mode. */
export const LOGO_VIDEO_URL = outsideAddress(
  import.meta.env.VITE_LOGO_VIDEO_URL,
  "https://hollowfen.net/media/logo.mp4",
  "/media/logo.mp4",
);

/** Modrinth's public web API (project and team details). */
export const MODRINTH_API_URL: string = outsideAddress(
  import.meta.env.VITE_MODRINTH_API_URL,
  "https://api.modrinth.com",
  "/modrinth",
);

/** Host name of Minecraft's texture host; its textures are loaded through the image proxy. */
export const TEXTURE_HOST: string = (import.meta.env.VITE_TEXTURE_HOST || "textures.minecraft.net").trim();

/** Mojang-profile mirror: a player's skin model and worn cape at /mojang/v2/user/<uuid>. */
export const PROFILE_MIRROR_URL = outsideAddress(
  import.meta.env.VITE_PROFILE_MIRROR_URL,
  "https://api.ashcon.app",
  "/profile-mirror",
);
