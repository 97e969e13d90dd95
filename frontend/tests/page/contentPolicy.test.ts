// The page built as a developer builds it, with its server API set on its own
// to a plain-http address beside the stand-in world: its content policy lets
// it reach that server, so the first-run wizard lists the server's packs.
import { mkdtempSync, rmSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { afterAll, afterEach, beforeAll, expect, it } from "vitest";
import { startHarness, type Harness } from "./harness";
import { WORLD_ORIGIN } from "./world";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const out = mkdtempSync(join(tmpdir(), "vt-policy-page-"));
const PACKS = [{ id: "alba", name: "alba", title: "Alba", javaVersion: "17", isDefault: true }];

let h: Harness;
let api: Server;
let apiOrigin: string;
const asked: string[] = [];

// The server's web API on an origin of its own: the modpack list, nothing else.
function startApi(): Promise<Server> {
  const server = createServer((req, res) => {
    asked.push(req.url ?? "");
    const headers = { "Access-Control-Allow-Origin": req.headers.origin ?? "*", "Content-Type": "application/json" };
    if (req.url === "/srv/api/modpack/list") {
      res.writeHead(200, headers);
      res.end(JSON.stringify({ modpacks: PACKS }));
    } else {
      res.writeHead(404, headers);
      res.end("{}");
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

beforeAll(async () => {
  api = await startApi();
  apiOrigin = `http://127.0.0.1:${(api.address() as AddressInfo).port}`;
  const set = { VITE_WORLD_BASE: WORLD_ORIGIN, VITE_API_BASE: `${apiOrigin}/srv` };
  const saved = Object.fromEntries(Object.keys(set).map((k) => [k, process.env[k]]));
  Object.assign(process.env, set);
  try {
    await build({
      root,
      configFile: join(root, "vite.config.ts"),
      logLevel: "warn",
      build: { outDir: out, emptyOutDir: true },
    });
  } finally {
    for (const [k, v] of Object.entries(saved)) {
      if (v === undefined) delete process.env[k];
      else process.env[k] = v;
    }
  }
  h = await startHarness({ dist: out, reachable: [apiOrigin] });
});
afterAll(async () => {
  await h?.stop();
  await new Promise((resolve) => api?.close(resolve));
  rmSync(out, { recursive: true, force: true });
});
afterEach(async () => {
  await h.closePages();
  expect(h.outside, "requests to outside hosts").toEqual([]);
});

it("reaches a server API set on its own to plain http", async () => {
  const page = await h.open({
    path: "/",
    init: `window.__refused = [];
      document.addEventListener("securitypolicyviolation", (e) => window.__refused.push(e.effectiveDirective + " " + e.blockedURI));`,
  });
  await page.waitForSelector(".setup-wizard");
  // The list arrives, or the policy refuses it: either ends the wait.
  await page.waitForFunction(() => document.querySelector(".modpack-card") || (window as any).__refused.length);
  expect(await page.evaluate(() => (window as any).__refused)).toEqual([]);
  expect(await page.locator(".modpack-card").getAttribute("data-pack-id")).toBe("alba");
  expect(await page.locator(".setup-next").isEnabled()).toBe(true);
  expect(asked).toContain("/srv/api/modpack/list");

  const policy = await page.locator('meta[http-equiv="Content-Security-Policy"]').getAttribute("content");
  expect(
    policy
      ?.split(";")
      .find((d) => d.trim().startsWith("connect-src"))
      ?.split(" "),
  ).toContain(apiOrigin);
});
