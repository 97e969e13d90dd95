// Build settings of the page. Each is a Vite variable read at build time;
// the defaults are the public values. The outside addresses are resolved in
// outsideAddresses.ts, which the build's security policy reads too.
import { normalizeBase, outsideAddress as resolveOne, resolveOutsideAddresses } from "./outsideAddresses";

export { normalizeBase };

// Each variable named on its own, so the bundle holds only these.
const OUTSIDE = resolveOutsideAddresses(
  {
    VITE_WORLD_BASE: import.meta.env.VITE_WORLD_BASE,
    VITE_API_BASE: import.meta.env.VITE_API_BASE,
    VITE_SENTRY_DSN: import.meta.env.VITE_SENTRY_DSN,
    VITE_STATUS_SERVICE_URL: import.meta.env.VITE_STATUS_SERVICE_URL,
    VITE_AVATAR_SERVICE_URL: import.meta.env.VITE_AVATAR_SERVICE_URL,
    VITE_IMAGE_PROXY_URL: import.meta.env.VITE_IMAGE_PROXY_URL,
    VITE_DISCORD_URL: import.meta.env.VITE_DISCORD_URL,
    VITE_WEBSITE_URL: import.meta.env.VITE_WEBSITE_URL,
    VITE_SHOP_URL: import.meta.env.VITE_SHOP_URL,
    VITE_X_URL: import.meta.env.VITE_X_URL,
    VITE_CREATOR_ONE_URL: import.meta.env.VITE_CREATOR_ONE_URL,
    VITE_CREATOR_TWO_URL: import.meta.env.VITE_CREATOR_TWO_URL,
    VITE_LOGO_VIDEO_URL: import.meta.env.VITE_LOGO_VIDEO_URL,
    VITE_MODRINTH_API_URL: import.meta.env.VITE_MODRINTH_API_URL,
    VITE_PROFILE_MIRROR_URL: import.meta.env.VITE_PROFILE_MIRROR_URL,
  },
  __VT_API_HOST__,
);

/**
 * Where a development build finds the stand-in world that plays every
 * outside service; empty in a release build.
 */
export const WORLD_BASE: string = OUTSIDE.world;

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
  return resolveOne(own, publicDefault, worldPath, world);
}

/** Server web API base address, also handed to the core as `apiBase`. */
export const API_BASE: string = OUTSIDE.apiBase;

/** Crash-report DSN of the page; empty means no reports are sent. */
export const SENTRY_DSN: string = OUTSIDE.sentryDsn;

// ---- main page: outside services and links ----

/** Minecraft server-status service (GET /3/<server address>). */
export const STATUS_SERVICE_URL: string = OUTSIDE.statusService;
/** The game server whose players the status service counts (a host name, not an address). */
export const GAME_SERVER_ADDRESS: string = (import.meta.env.VITE_GAME_SERVER_ADDRESS || "play.hollowfen.net").trim();
/** Avatar service: the default face at /avatar/steve. */
export const AVATAR_SERVICE_URL: string = OUTSIDE.avatarService;
/** Image proxy: skin pictures of the Minecraft texture host, at its root path with ?url=. */
export const IMAGE_PROXY_URL: string = OUTSIDE.imageProxy;
export const DISCORD_URL: string = OUTSIDE.discord;
/** The server's web site; its rules page is /normativa. */
export const WEBSITE_URL: string = OUTSIDE.website;
export const SHOP_URL: string = OUTSIDE.shop;
export const X_URL: string = OUTSIDE.x;
export const CREATOR_ONE_NAME: string = import.meta.env.VITE_CREATOR_ONE_NAME || "Brezo";
export const CREATOR_ONE_URL: string = OUTSIDE.creatorOne;
export const CREATOR_TWO_NAME: string = import.meta.env.VITE_CREATOR_TWO_NAME || "Tallo";
export const CREATOR_TWO_URL: string = OUTSIDE.creatorTwo;
/** The looping video of the alternate logo in golden mode. */
export const LOGO_VIDEO_URL: string = OUTSIDE.logoVideo;

/** Modrinth's public web API (project and team details). */
export const MODRINTH_API_URL: string = OUTSIDE.modrinthApi;

/** Host name of Minecraft's texture host; its textures are loaded through the image proxy. */
export const TEXTURE_HOST: string = (import.meta.env.VITE_TEXTURE_HOST || "textures.minecraft.net").trim();

/** Mojang-profile mirror: a player's skin model and worn cape at /mojang/v2/user/<uuid>. */
export const PROFILE_MIRROR_URL: string = OUTSIDE.profileMirror;
