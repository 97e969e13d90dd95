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

/** Modrinth's public web API (project and team details). */
export const MODRINTH_API_URL: string = outsideAddress(import.meta.env.VITE_MODRINTH_API_URL, "https://api.modrinth.com", "/modrinth");

/** Avatar service: a player's face at /avatar/<name>, the default one at /avatar/steve. */
export const AVATAR_SERVICE_URL: string = outsideAddress(import.meta.env.VITE_AVATAR_SERVICE_URL, "https://mc-heads.net", "/avatars");

/** The game server the launch joins (a build setting, not an address the page asks). */
export const GAME_SERVER_ADDRESS: string = (import.meta.env.VITE_GAME_SERVER_ADDRESS || "play.hollowfen.net").trim();

/** Image proxy: textures of the Minecraft texture host, at its root path with ?url=. */
export const IMAGE_PROXY_URL = outsideAddress(import.meta.env.VITE_IMAGE_PROXY_URL, "https://wsrv.nl", "/imgproxy");

/** Host name of Minecraft's texture host; its textures are loaded through the image proxy. */
export const TEXTURE_HOST: string = (import.meta.env.VITE_TEXTURE_HOST || "textures.minecraft.net").trim();

/** Mojang-profile mirror: a player's skin model and worn cape at /mojang/v2/user/<uuid>. */
export const PROFILE_MIRROR_URL = outsideAddress(import.meta.env.VITE_PROFILE_MIRROR_URL, "https://api.ashcon.app", "/profile-mirror");
