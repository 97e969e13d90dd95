// Browser harness: Debian's Chromium, headless and off the network, on the
// built page served from 127.0.0.1 with the fake core in place of the shell.
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { inject } from "vitest";
import { CHROMIUM, CHROMIUM_ARGS } from "./chromium";
import { startStaticServer } from "./server";
import { WORLD_ORIGIN } from "./world";

const here = dirname(fileURLToPath(import.meta.url));
const DIST = join(here, "..", "..", "dist");
const FAKE_CORE = readFileSync(join(here, "fakeCore.js"), "utf8");

export type FakeResponses = Record<string, { ok: unknown } | { error: string } | { hold: true } | { pending: true }>;

export interface OpenOptions {
  path?: string;
  /** Local storage at the first load (not re-applied on reloads). */
  storage?: Record<string, string>;
  responses?: FakeResponses;
  /** A script run before the page's own, at every load (after the fake core). */
  init?: string;
  /** Scripts run before any page script, after the fake core is in place. */
  initScripts?: string[];
  /** Runs before the first load, e.g. to put the page on the test's clock. */
  beforeLoad?: (page: Page) => Promise<void>;
}

export interface Harness {
  url: string;
  /** Addresses other than the page's and the stand-in world's that the page tried to reach (all refused). */
  outside: string[];
  open(options?: OpenOptions): Promise<Page>;
  closePages(): Promise<void>;
  stop(): Promise<void>;
}

export interface HarnessOptions {
  /** Chromium flags beyond the usual ones (software WebGL, for instance). */
  extraArgs?: string[];
  /** Another build to serve (a test-only page), the page's own by default. */
  dist?: string;
  /** Origins of the test's own stand-ins beside the world that the page may reach too. */
  reachable?: string[];
}

/** Options, or the `dist` folder alone. */
export async function startHarness(options: HarnessOptions | string = {}): Promise<Harness> {
  if (typeof options === "string") options = { dist: options };
  const dist = options.dist ?? DIST;
  if (!existsSync(join(dist, "index.html"))) throw new Error(`${dist}/index.html missing: run npm run build`);
  const server = await startStaticServer(dist);
  // The run's shared Chromium (tests/page/browserServer.ts), unless this
  // file needs flags of its own; launch() gives a fresh temporary profile.
  const shared = options.extraArgs?.length ? undefined : inject("chromiumEndpoint");
  const browser: Browser = shared
    ? await chromium.connect(shared)
    : await chromium.launch({
        executablePath: CHROMIUM,
        headless: true,
        args: [...CHROMIUM_ARGS, ...(options.extraArgs ?? [])],
      });
  // One context for the run (a new one costs seconds); each test gets its own
  // page, whose first load starts from empty local storage.
  const context: BrowserContext = await browser.newContext({ viewport: { width: 1375, height: 775 } });
  const pages: Page[] = [];
  const outside: string[] = [];
  const origin = new URL(server.url).origin;
  const reachable = options.reachable ?? [];

  return {
    url: server.url,
    outside,
    async open(options = {}) {
      const page = await context.newPage();
      pages.push(page);
      await page.route("**/*", (route) => {
        const url = route.request().url();
        const to = new URL(url).origin;
        // The stand-in world answers only while a test has started it (tests/page/world.ts).
        if (to === origin || to === WORLD_ORIGIN || reachable.includes(to)) return route.continue();
        outside.push(url);
        return route.abort("blockedbyclient");
      });
      const storage = options.storage ?? {};
      await page.addInitScript((items: Record<string, string>) => {
        if (sessionStorage.getItem("__seeded")) return;
        sessionStorage.setItem("__seeded", "1");
        localStorage.clear();
        for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
      }, storage);
      await page.addInitScript((responses) => {
        (window as any).__FAKE_CORE_SETUP__ = { responses };
        (window as any).__rejections = [];
        window.addEventListener("unhandledrejection", (e) => (window as any).__rejections.push(e.reason));
        // Every screen ever put into the container, and every transition class seen.
        const screens: string[] = ((window as any).__screens = []);
        const classes: string[] = ((window as any).__fadeClasses = []);
        new MutationObserver((records) => {
          for (const r of records) {
            const el = r.target as Element;
            if (r.type === "childList") {
              for (const n of r.addedNodes) {
                if (!(n instanceof Element)) continue;
                const found = n.matches(".app-container > [data-screen]") ? [n] : [];
                found.push(...n.querySelectorAll(".app-container > [data-screen]"));
                for (const el of found) screens.push(el.getAttribute("data-screen")!);
              }
            } else if (el.parentElement?.classList.contains("app-container")) {
              for (const c of el.classList) if (c.startsWith("page-fade")) classes.push(c);
            }
          }
        }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ["class"] });
      }, options.responses ?? {});
      await page.addInitScript(FAKE_CORE);
      if (options.init) await page.addInitScript(options.init);
      for (const script of options.initScripts ?? []) await page.addInitScript(script);
      await options.beforeLoad?.(page);
      await page.goto(server.url + (options.path ?? "/"));
      await page.waitForSelector(".app-container > *");
      return page;
    },
    async closePages() {
      for (const p of pages.splice(0)) await p.close();
    },
    async stop() {
      await browser.close();
      await server.close();
    },
  };
}

/** Commands the page has called so far. */
export async function fakeCalls(page: Page): Promise<string[]> {
  return page.evaluate(() => (window as any).__fake.calls.map((c: { cmd: string }) => c.cmd));
}

/** Names of the screens put into the container since the page loaded. */
export async function screensSeen(page: Page): Promise<string[]> {
  return page.evaluate(() => (window as any).__screens);
}

/** The screen shown once no transition runs any more. */
export async function settledScreen(page: Page): Promise<{ path: string; screen: string | null }> {
  try {
    await page.waitForFunction(() => {
      const kids = document.querySelectorAll(".app-container > *");
      return kids.length === 1 && !/page-fade/.test(kids[0].className);
    });
  } catch (e) {
    // What stayed on screen says which transition never ended.
    const shown = await page
      .evaluate(() =>
        [...document.querySelectorAll(".app-container > *")].map(
          (k) => `${k.getAttribute("data-screen")} [${k.className}] opacity ${getComputedStyle(k).opacity}`,
        ),
      )
      .catch(() => []);
    throw new Error(`${(e as Error).message}; on screen: ${shown.join(" | ") || "nothing"}`);
  }
  return page.evaluate(() => ({
    path: location.pathname,
    screen: document.querySelector(".app-container > *")?.getAttribute("data-screen") ?? null,
  }));
}

/** The colours the screen shows in `selector`'s box, as [r, g, b] for every pixel, row by row. */
export async function pixelsOnScreen(page: Page, selector: string): Promise<[number, number, number][]> {
  const box = (await page.locator(selector).boundingBox())!;
  const png = await page.screenshot({ clip: box });
  const flat = await page.evaluate(
    async (src) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = img.width;
      c.height = img.height;
      const ctx = c.getContext("2d")!;
      ctx.drawImage(img, 0, 0);
      return [...ctx.getImageData(0, 0, c.width, c.height).data];
    },
    `data:image/png;base64,${png.toString("base64")}`,
  );
  const out: [number, number, number][] = [];
  for (let i = 0; i < flat.length; i += 4) out.push([flat[i], flat[i + 1], flat[i + 2]]);
  return out;
}
