// The page's content security policy against the addresses the page itself
// resolves from the same build variables.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { build, type Rollup } from "vite";
import { afterEach, describe, expect, it, vi } from "vitest";
import { builtPolicy, securityPolicy } from "../../securityPolicy";
import type { BuildEnv } from "../../src/outsideAddresses";

/** The policy of a build that must go through. */
function policyOf(env: BuildEnv, apiHost: string): string {
  const built = builtPolicy(env, apiHost);
  if (!built.ok) throw new Error(built.error);
  return built.policy;
}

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
    const policy = policyOf({ VITE_WORLD_BASE: WORLD, VITE_API_BASE: "http://127.0.0.1:9123/srv" }, "api.example");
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
    const policy = policyOf(env, __VT_API_HOST__);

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
    const policy = policyOf({}, "api.example");
    expect(policy).not.toMatch(/http:/);
    expect(admits(policy, "connect-src", "https://api.example/api/modpack/list")).toBe(true);
  });
});

describe("build settings", () => {
  const refusal = (name: string) => `${name} is not an absolute http or https address with a plain host`;

  it.each<[string, string]>([
    ["every http host", "http://*"],
    ["every subdomain", "http://*.hollowfen.net"],
    ["a host that splits the policy", "http://127.0.0.1;script-src *"],
    ["an escaped semicolon", "http://a%3Bb.example"],
    ["a blank in the host", "http://127.0.0.1 http://evil.example"],
    ["a blank in the path", "https://api.example/a b"],
    ["a quoted source", "'self'"],
    ["a quote in the host", "http://a'b.example"],
    ["a double quote", 'https://api.example/"x'],
    ["no scheme", "127.0.0.1:9123"],
    ["a relative path", "/server"],
    ["another scheme", "ftp://files.example"],
    ["a script", "javascript:alert(1)"],
    ["data", "data:text/plain,x"],
    ["a user", "https://ana@api.example"],
    ["a password", "https://ana:pw@api.example"],
    ["an underscore", "http://a_b.example"],
  ])("refuses %s, naming the setting", (_what, value) => {
    for (const name of ["VITE_API_BASE", "VITE_WORLD_BASE", "VITE_MODRINTH_API_URL", "VITE_DISCORD_URL"]) {
      expect(builtPolicy({ VITE_WORLD_BASE: WORLD, [name]: value }, "api.example"), name).toEqual({
        ok: false,
        error: refusal(name),
      });
    }
  });

  it("names every setting that is refused and the server's host", () => {
    expect(builtPolicy({ VITE_API_BASE: "http://*", VITE_SENTRY_DSN: "https://key@*/1" }, "api.example")).toEqual({
      ok: false,
      error: `${refusal("VITE_API_BASE")}; ${refusal("VITE_SENTRY_DSN")}`,
    });
    for (const host of ["*", "api.example;", "api.example/x", "ana@api.example", ""]) {
      expect(builtPolicy({}, host), host).toEqual({ ok: false, error: "VT_API_HOST is not a plain host name" });
    }
  });

  it("takes plain addresses of every form a setting has", () => {
    const policy = policyOf(
      {
        VITE_WORLD_BASE: " http://127.0.0.1:47800/ ",
        VITE_API_BASE: "http://[::1]:9001/srv",
        VITE_STATUS_SERVICE_URL: "HTTP://Status.Example:8080",
        VITE_SENTRY_DSN: "http://public-key@127.0.0.1:9008/1",
        VITE_LOGO_VIDEO_URL: "",
      },
      "api.example",
    );
    expect(policy).toContain(" http://127.0.0.1:47800 http://[::1]:9001 http://status.example:8080 ");
  });

  it("stops the page's build", async () => {
    const root = mkdtempSync(join(tmpdir(), "vt-policy-"));
    writeFileSync(join(root, "index.html"), "<!doctype html><html><head></head><body></body></html>");
    const run = () =>
      build({
        root,
        configFile: false,
        logLevel: "silent",
        plugins: [securityPolicy("api.example")],
        build: { write: false },
      });
    try {
      vi.stubEnv("VITE_API_BASE", "http://127.0.0.1:9123");
      const built = (await run()) as Rollup.RollupOutput;
      const page = built.output.find((file) => file.fileName === "index.html") as Rollup.OutputAsset;
      expect(String(page.source)).toContain("http://127.0.0.1:9123");

      vi.stubEnv("VITE_API_BASE", "http://*");
      await expect(run()).rejects.toThrow(refusal("VITE_API_BASE"));
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });
});
