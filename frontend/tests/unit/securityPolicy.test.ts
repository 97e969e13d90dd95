// The page's content security policy against the addresses the page itself
// resolves from the same build variables.
import { afterEach, describe, expect, it, vi } from "vitest";
import { builtPolicy } from "../../securityPolicy";

type Directive = "img-src" | "media-src" | "connect-src";

/** Whether the policy's directive lets the page reach `url`, by the sources it lists. */
function admits(policy: string, directive: Directive, url: string): boolean {
  const line = policy
    .split(";")
    .map((d) => d.trim().split(/\s+/))
    .find(([name]) => name === directive);
  if (!line) throw new Error(`no ${directive} in ${policy}`);
  const sources = line.slice(1);
  const { protocol, origin } = new URL(url);
  return sources.includes(origin) || (protocol === "https:" && sources.includes("https:"));
}

const WORLD = "http://127.0.0.1:47800";

afterEach(() => {
  vi.unstubAllEnvs();
  vi.resetModules();
});

describe("content security policy", () => {
  it("admits a server API set on its own to plain http, beside the stand-in world", () => {
    const policy = builtPolicy({ VITE_WORLD_BASE: WORLD, VITE_API_BASE: "http://127.0.0.1:9123/srv" }, "api.example");
    for (const directive of ["connect-src", "img-src"] as const) {
      expect(admits(policy, directive, "http://127.0.0.1:9123/srv/api/modpack/list"), directive).toBe(true);
      expect(admits(policy, directive, `${WORLD}/avatars/avatar/steve`), directive).toBe(true);
      expect(admits(policy, directive, "http://127.0.0.1:9124/srv"), directive).toBe(false);
    }
  });

  it("admits every address the page resolves, each where the page uses it", async () => {
    // Every service on an origin of its own, none of them the world's.
    const own = (port: number, path = "") => `http://127.0.0.1:${port}${path}`;
    const env = {
      VITE_WORLD_BASE: WORLD,
      VITE_API_BASE: own(9001, "/srv"),
      VITE_STATUS_SERVICE_URL: own(9002),
      VITE_AVATAR_SERVICE_URL: own(9003),
      VITE_IMAGE_PROXY_URL: own(9004),
      VITE_LOGO_VIDEO_URL: own(9005, "/logo.mp4"),
      VITE_MODRINTH_API_URL: own(9006),
      VITE_PROFILE_MIRROR_URL: own(9007),
      VITE_SENTRY_DSN: "http://public-key@127.0.0.1:9008/1",
      VITE_DISCORD_URL: own(9009),
    };
    for (const [name, value] of Object.entries(env)) vi.stubEnv(name, value);
    const page = await import("../../src/config");
    const policy = builtPolicy(env, __VT_API_HOST__);

    const reached: [string, string, Directive[]][] = [
      ["server API", page.API_BASE, ["connect-src", "img-src"]],
      ["status service", page.STATUS_SERVICE_URL, ["connect-src"]],
      ["avatars", page.AVATAR_SERVICE_URL, ["img-src"]],
      ["image proxy", page.IMAGE_PROXY_URL, ["img-src"]],
      ["logo video", page.LOGO_VIDEO_URL, ["media-src"]],
      ["Modrinth", page.MODRINTH_API_URL, ["connect-src"]],
      ["profile mirror", page.PROFILE_MIRROR_URL, ["connect-src"]],
      ["crash reports", page.SENTRY_DSN, ["connect-src"]],
    ];
    for (const [what, address, directives] of reached) {
      expect(new URL(address).origin, what).not.toBe(WORLD);
      for (const directive of directives) expect(admits(policy, directive, address), `${what} ${directive}`).toBe(true);
    }
    // A link goes to the system's browser: the page never loads it.
    expect(admits(policy, "connect-src", page.DISCORD_URL)).toBe(false);
  });

  it("admits no plain-http origin in a release build", () => {
    const policy = builtPolicy({}, "api.example");
    expect(policy).not.toMatch(/http:/);
    expect(admits(policy, "connect-src", "https://api.example/api/modpack/list")).toBe(true);
  });
});
