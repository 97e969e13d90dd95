// Every outside address of the page, from the build's variables. The page
// (config.ts) and the build's security policy both read them from here, so
// the policy admits exactly the addresses the page was built for.

/** The build's variables: `import.meta.env` in the page, Vite's loaded env in the build. */
export type BuildEnv = { readonly [key: string]: unknown };

/** Strips the trailing slashes a hand-set value may carry. */
export function normalizeBase(value: string): string {
  return value.trim().replace(/\/+$/, "");
}

/**
 * An outside address: its own variable when set, else the stand-in world's
 * service in a development build, else the public default.
 */
export function outsideAddress(own: string | undefined, publicDefault: string, worldPath: string, world: string): string {
  if (own && own.trim()) return normalizeBase(own);
  if (world) return world + worldPath;
  return publicDefault;
}

export interface OutsideAddresses {
  world: string;
  apiBase: string;
  statusService: string;
  avatarService: string;
  imageProxy: string;
  discord: string;
  website: string;
  shop: string;
  x: string;
  creatorOne: string;
  creatorTwo: string;
  logoVideo: string;
  modrinthApi: string;
  profileMirror: string;
  /** The page's crash-report DSN; empty when reports are off. */
  sentryDsn: string;
}

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);

/** The addresses a build with these variables gives the page; `apiHost` names the server's public host. */
export function resolveOutsideAddresses(env: BuildEnv, apiHost: string): OutsideAddresses {
  const world = normalizeBase(text(env.VITE_WORLD_BASE) ?? "");
  const at = (variable: string, publicDefault: string, worldPath: string) =>
    outsideAddress(text(env[variable]), publicDefault, worldPath, world);
  return {
    world,
    apiBase: at("VITE_API_BASE", `https://${apiHost}`, "/server"),
    statusService: at("VITE_STATUS_SERVICE_URL", "https://api.mcsrvstat.us", "/mcstatus"),
    avatarService: at("VITE_AVATAR_SERVICE_URL", "https://mc-heads.net", "/avatars"),
    imageProxy: at("VITE_IMAGE_PROXY_URL", "https://wsrv.nl", "/imgproxy"),
    discord: at("VITE_DISCORD_URL", "https://discord.gg/hollowfen", "/site/discord"),
    website: at("VITE_WEBSITE_URL", "https://hollowfen.net", "/site/web"),
    shop: at("VITE_SHOP_URL", "https://tienda.hollowfen.net", "/site/tienda"),
    x: at("VITE_X_URL", "https://x.com/hollowfen", "/site/x"),
    creatorOne: at("VITE_CREATOR_ONE_URL", "https://www.youtube.com/@brezo", "/site/creator-one"),
    creatorTwo: at("VITE_CREATOR_TWO_URL", "https://www.youtube.com/@tallo", "/site/creator-two"),
    logoVideo: at("VITE_LOGO_VIDEO_URL", "https://hollowfen.net/media/logo.mp4", "/media/logo.mp4"),
    modrinthApi: at("VITE_MODRINTH_API_URL", "https://api.modrinth.com", "/modrinth"),
    profileMirror: at("VITE_PROFILE_MIRROR_URL", "https://api.ashcon.app", "/profile-mirror"),
    sentryDsn: (text(env.VITE_SENTRY_DSN) ?? "").trim(),
  };
}

/**
 * The addresses the page itself reaches: its requests, pictures and media
 * (the stand-in world, which serves more than these, included). The side
 * navigation's links are not among them: the system's browser opens those.
 */
export function reachedAddresses(a: OutsideAddresses): string[] {
  return [
    a.world,
    a.apiBase,
    a.statusService,
    a.avatarService,
    a.imageProxy,
    a.logoVideo,
    a.modrinthApi,
    a.profileMirror,
    a.sentryDsn,
  ].filter((address) => address !== "");
}
