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

/** The build's variables that name an outside address. */
const ADDRESS_SETTINGS = [
  "VITE_WORLD_BASE",
  "VITE_API_BASE",
  "VITE_STATUS_SERVICE_URL",
  "VITE_AVATAR_SERVICE_URL",
  "VITE_IMAGE_PROXY_URL",
  "VITE_DISCORD_URL",
  "VITE_WEBSITE_URL",
  "VITE_SHOP_URL",
  "VITE_X_URL",
  "VITE_CREATOR_ONE_URL",
  "VITE_CREATOR_TWO_URL",
  "VITE_LOGO_VIDEO_URL",
  "VITE_MODRINTH_API_URL",
  "VITE_PROFILE_MIRROR_URL",
  "VITE_SENTRY_DSN",
] as const;

// A host name's labels, or an IPv4 or bracketed IPv6 address: nothing a
// policy or a request could read as more than one host.
const PLAIN_HOST = /^([a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*|\[[0-9a-f:.]+\])$/;

/** Whether `value` is an absolute http or https address with a plain host (a DSN carries its key as user). */
function isPlainAddress(value: string, userAllowed = false): boolean {
  const address = value.trim();
  // Blanks and quotes are no part of an address as set; the parser would
  // quietly escape them.
  if (/[\s"'`]/.test(address) || !URL.canParse(address)) return false;
  const url = new URL(address);
  if (url.protocol !== "http:" && url.protocol !== "https:") return false;
  if (url.password !== "" || (url.username !== "" && !userAllowed)) return false;
  return PLAIN_HOST.test(url.hostname);
}

/** Each build setting that names no address the page may be built with, by name; none when all are sound. */
export function settingProblems(env: BuildEnv, apiHost: string): string[] {
  const problems: string[] = [];
  if (!PLAIN_HOST.test(apiHost.toLowerCase()) || !isPlainAddress(`https://${apiHost}`))
    problems.push("VT_API_HOST is not a plain host name");
  for (const name of ADDRESS_SETTINGS) {
    const value = text(env[name]);
    if (value === undefined || value.trim() === "") continue;
    if (!isPlainAddress(value, name === "VITE_SENTRY_DSN"))
      problems.push(`${name} is not an absolute http or https address with a plain host`);
  }
  return problems;
}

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
