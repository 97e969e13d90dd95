// The main page in Chromium with the fake core: a scripted launch, leaving
// and coming back during one, the account box, the key sequences, parallax
// and idle mode, and what is left running after the page is left.
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { settledScreen, type FakeResponses } from "./harness";
import { useWorldHarness } from "./worldHarness";
import { accountInfo } from "../accounts";
import { PAGE_FADE_GRACE_MS, PAGE_FADE_MS } from "../../src/layout/pageFade";
import { KEY_SEQUENCE_RESET_MS } from "../../src/core/keyBuffer";

const here = dirname(fileURLToPath(import.meta.url));
export const ARTIFACTS = join(here, "..", "..", "..", "build", "test-artifacts");

const ctx = useWorldHarness();

const DONE = { vt_setup_done: "true" };
const G1 =
  "-XX:+UnlockExperimentalVMOptions -XX:+UseG1GC -XX:G1NewSizePercent=20 -XX:G1ReservePercent=20 -XX:MaxGCPauseMillis=50 -XX:G1HeapRegionSize=32M";

// Steve plays offline, Alex with Microsoft.
function account(type: "microsoft" | "offline", skinUrl: string | null = null, isActive = true) {
  return accountInfo({
    uuid: type === "offline" ? "0123456789abcdef0123456789abcdef" : "01234567-89ab-cdef-0123-456789abcdef",
    name: type === "offline" ? "Steve" : "Alex",
    type,
    skinUrl,
    skinModel: skinUrl ? "CLASSIC" : null,
    isActive,
  });
}

// Window listeners and pending timers of the page's own scripts (the test
// driver adds listeners of its own), counted from before they run.
const LIVE = `(() => {
  const listeners = new Map();
  const add = window.addEventListener.bind(window);
  const remove = window.removeEventListener.bind(window);
  window.addEventListener = (type, fn, o) => {
    if (!String(new Error().stack).includes("/assets/")) return add(type, fn, o);
    if (!listeners.has(type)) listeners.set(type, new Set());
    listeners.get(type).add(fn);
    return add(type, fn, o);
  };
  window.removeEventListener = (type, fn, o) => {
    listeners.get(type)?.delete(fn);
    return remove(type, fn, o);
  };
  const timers = new Map();
  const st = window.setTimeout.bind(window), ct = window.clearTimeout.bind(window);
  const si = window.setInterval.bind(window), ci = window.clearInterval.bind(window);
  window.setTimeout = (fn, ms, ...a) => {
    const id = st((...x) => { timers.delete(id); fn(...x); }, ms, ...a);
    timers.set(id, ms);
    return id;
  };
  window.setInterval = (fn, ms, ...a) => { const id = si(fn, ms, ...a); timers.set(id, ms); return id; };
  window.clearTimeout = (id) => { timers.delete(id); ct(id); };
  window.clearInterval = (id) => { timers.delete(id); ci(id); };
  window.__live = {
    listeners: (type) => listeners.get(type)?.size ?? 0,
    timers: (ms) => [...timers.values()].filter((v) => v === ms).length,
  };
})();`;

const live = (page: Page, what: "listeners" | "timers", arg: string | number) =>
  page.evaluate(([w, a]) => (window as any).__live[w](a), [what, arg] as const);

const CLOCK_START = new Date("2026-01-01T00:00:00Z");

/** With `clock`, the page's timers run on the test's clock (installed before the counting). */
async function openMain(responses: FakeResponses, storage: Record<string, string> = {}, clock = false) {
  const page = await ctx.h.open({
    storage: { ...DONE, ...storage },
    ...(clock
      ? {
          beforeLoad: async (p: Page) => {
            await p.clock.install({ time: CLOCK_START });
            await p.addInitScript(LIVE);
          },
        }
      : { init: LIVE }),
    responses: {
      get_accounts: { ok: [account("offline")] },
      refresh_play_state: { ok: { is_running: false, total_seconds: 0 } },
      ...responses,
    },
  });
  expect((await settledScreen(page)).screen).toBe("MainPage");
  // The key and mouse listeners come last in the showing order.
  await expect.poll(() => live(page, "listeners", "mousemove"), { timeout: 15_000 }).toBe(1);
  return page;
}

const emit = (page: Page, event: string, payload: unknown) =>
  page.evaluate(([e, p]) => (window as any).__fake.emit(e, p), [event, payload] as const);
const release = (page: Page, cmd: string, r: unknown) =>
  page.evaluate(([c, x]) => (window as any).__fake.release(c, x), [cmd, r] as const);
const respond = (page: Page, cmd: string, r: unknown) =>
  page.evaluate(([c, x]) => (window as any).__fake.respond(c, x), [cmd, r] as const);
const callsOf = (page: Page, cmd: string) =>
  page.evaluate((c) => (window as any).__fake.calls.filter((x: { cmd: string }) => x.cmd === c), cmd);

const statusText = (page: Page) => page.evaluate(() => document.querySelector(".status-indicator")?.textContent ?? "");

type Box = { left: number; top: number; right: number; bottom: number };
const inside = (a: Box, b: { left?: number; top?: number; right: number; bottom: number }) =>
  a.left >= (b.left ?? 0) && a.top >= (b.top ?? 0) && a.right <= b.right && a.bottom <= b.bottom;

// Where each named element lies, the view's edges, and whether the text of
// `text` runs out of its box.
async function layout<Name extends string>(page: Page, parts: Record<Name, string>, text: string) {
  const seen = await page.evaluate(
    ([parts, text]) => {
      const boxes: Record<string, { left: number; top: number; right: number; bottom: number }> = {};
      for (const [name, sel] of Object.entries(parts)) {
        const r = document.querySelector(sel)!.getBoundingClientRect();
        boxes[name] = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      }
      const t = document.querySelector<HTMLElement>(text)!;
      return { view: { right: innerWidth, bottom: innerHeight }, ...boxes, textOverflows: t.scrollWidth > t.clientWidth };
    },
    [parts as Record<string, string>, text] as const,
  );
  return seen as unknown as Record<Name, Box> & { view: { right: number; bottom: number }; textOverflows: boolean };
}
// Every text the status line shows from here on. "Launched!" lasts only until
// the next play-state poll, which may come a moment after a quick answer, so
// a check that polls for the text can miss it.
async function watchStatus(page: Page) {
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as any).__statusSeen = seen;
    const section = document.querySelector(".play-section")!;
    const record = () => seen.push(section.querySelector(".status-indicator")?.textContent ?? "");
    new MutationObserver(record).observe(section, { childList: true, characterData: true, subtree: true });
  });
  return () => page.evaluate(() => (window as any).__statusSeen as string[]);
}
const buttonState = (page: Page) =>
  page.evaluate(() => {
    const b = document.querySelector<HTMLButtonElement>(".play-button")!;
    const img = b.querySelector("img.shown")!;
    return { disabled: b.disabled, image: img.getAttribute("src"), ready: img.classList.contains("play-button-img") };
  });
const bar = (page: Page) =>
  page.evaluate(() => {
    const el = document.querySelector<HTMLElement>(".bottom-progress-bar");
    return el ? { width: el.style.width, indeterminate: el.classList.contains("indeterminate") } : null;
  });
const logStrip = (page: Page) =>
  page.evaluate(() => {
    const el = document.querySelector<HTMLElement>(".minimal-log-line");
    return el ? { text: el.textContent, title: el.title } : null;
  });

/**
 * Presses `keys` until `done` holds. The page forgets a sequence 1.5 s after
 * its last key, and a busy machine may hand the keys over further apart than
 * that: such a split sequence is pressed again from scratch (the page matches
 * the end of what it got). Keys that all came within the reset time and did
 * nothing are the page's fault; a machine that never brings them together
 * skips the test, which judged nothing. One sequence, one switch: `done` is
 * its own effect, so a part of a longer run of keys never switches back.
 */
async function pressSequence(
  page: Page,
  keys: string[],
  done: () => Promise<boolean>,
  skip: (note: string) => never,
): Promise<void> {
  await page.evaluate(() => {
    const w = window as any;
    if (!w.__keysSeen) {
      w.__keysSeen = [];
      addEventListener("keydown", () => w.__keysSeen.push(performance.now()), true);
    }
  });
  const soon = async (ms: number) => {
    for (const end = Date.now() + ms; ; await page.waitForTimeout(100)) {
      if (await done()) return true;
      if (Date.now() > end) return false;
    }
  };
  for (let attempt = 0; attempt < 6; attempt++) {
    await page.evaluate(() => ((window as any).__keysSeen.length = 0));
    for (const k of keys) await page.keyboard.press(k);
    if (await soon(2000)) return;
    const seen: number[] = await page.evaluate(() => (window as any).__keysSeen);
    // Apart by less than the reset, with a margin for the timer's own start.
    const together =
      seen.length === keys.length && seen.every((t, i) => i === 0 || t - seen[i - 1] < KEY_SEQUENCE_RESET_MS - 100);
    if (together) throw new Error(`the page got ${keys.join(" ")} within its reset time and did nothing`);
    // Forgotten before it is pressed again.
    if (await soon(KEY_SEQUENCE_RESET_MS + 500)) return;
  }
  skip(`the machine never handed ${keys.join(" ")} to the page within its reset time: nothing was judged`);
}

/** The letters of `text` as keys, for `pressSequence`. */
const letters = (text: string) => [...text];

describe("a scripted launch", () => {
  it("shows the texts without percentages, moves the bar, follows the log and returns to idle", async () => {
    const page = await openMain({ launch_minecraft: { hold: true } });
    expect(await buttonState(page)).toEqual({ disabled: false, image: "buttons/button_jugar_off.png", ready: true });
    expect(await statusText(page)).toBe("");

    await page.locator(".play-button").click();
    expect(await statusText(page)).toBe("Checking for updates…");
    expect(await bar(page)).toEqual({ width: "", indeterminate: true });
    expect(await buttonState(page)).toEqual({ disabled: true, image: "buttons/button_salir.png", ready: false });

    const steps: [string, string, { width: string; indeterminate: boolean }][] = [
      ["Downloading Minecraft 1.20.1…", "Downloading Minecraft 1.20.1…", { width: "", indeterminate: true }],
      ["Downloading assets (42%)", "Downloading assets", { width: "42%", indeterminate: false }],
      ["Downloading a.jar (3/40) (37%)", "Downloading a.jar (3/40)", { width: "37%", indeterminate: false }],
      ["Downloading Java 21 (0%)…", "Downloading Java 21…", { width: "0%", indeterminate: false }],
      ["X (4.5%)", "X (4.5%)", { width: "", indeterminate: true }],
      ["Downloading Java 21… (100%)", "Downloading Java 21…", { width: "100%", indeterminate: false }],
      ["Launching Minecraft…", "Launching Minecraft…", { width: "", indeterminate: true }],
    ];
    for (const [payload, shown, expected] of steps) {
      await emit(page, "launch-status", payload);
      expect(await statusText(page)).toBe(shown);
      expect(await bar(page)).toEqual(expected);
    }
    await emit(page, "launch-status", "Downloading assets (64%)");

    // Lines before the answer are not shown: the game is not taken to be running yet.
    await emit(page, "game-log", "[main/INFO]: too early");
    expect(await logStrip(page)).toBeNull();

    const calls = await callsOf(page, "launch_minecraft");
    expect(calls.map((c: { args: unknown }) => c.args)).toEqual([
      {
        apiBase: expect.any(String),
        enabledOptionalMods: [],
        selectedModpackId: null,
        mcSettings: {
          resolutionWidth: 1280,
          resolutionHeight: 720,
          fullscreen: false,
          autoConnect: true,
          allowUserMods: false,
        },
        javaSettings: { ramMin: 512, ramMax: 2048, javaPath: "", jvmArgs: G1 },
        launcherSettings: { gameDirectory: "%appdata%/.vantorine" },
      },
    ]);

    await respond(page, "refresh_play_state", { ok: { is_running: true, total_seconds: 3725 } });
    expect(await release(page, "launch_minecraft", { ok: "Minecraft launched!" })).toBe(1);
    await expect.poll(() => statusText(page)).toBe("Launched!");
    expect(await bar(page)).toBeNull();
    expect(await buttonState(page)).toEqual({ disabled: true, image: "buttons/button_salir.png", ready: false });

    for (let i = 1; i <= 11; i++) await emit(page, "game-log", `[Render thread/INFO]: line ${i} <b>not markup</b>`);
    const newest = "[Render thread/INFO]: line 11 <b>not markup</b>";
    expect(await logStrip(page)).toEqual({ text: `LOG › ${newest}`, title: newest });
    expect(await page.locator(".minimal-log-line b").count()).toBe(0);
    await expect.poll(() => page.locator(".technical-info").textContent(), { timeout: 15_000 }).toBe("Playtime: 1h 2m");

    await page.mouse.move(10, 10);
    mkdirSync(ARTIFACTS, { recursive: true });
    await page.screenshot({ path: join(ARTIFACTS, "main-page-launch.png") });

    await respond(page, "refresh_play_state", { ok: { is_running: false, total_seconds: 3727 } });
    await emit(page, "game-exited", null);
    expect(await logStrip(page)).toBeNull();
    expect(await statusText(page)).toBe("");
    expect(await buttonState(page)).toEqual({ disabled: false, image: "buttons/button_jugar_off.png", ready: true });
  });

  it("names the button once, on the picture shown, and shows the busy picture at once under the pointer", async () => {
    const page = await openMain({ launch_minecraft: { hold: true } });
    const button = page.locator(".play-button");
    const look = () =>
      page.evaluate(() => {
        const b = document.querySelector<HTMLButtonElement>(".play-button")!;
        const r = b.getBoundingClientRect();
        const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) as HTMLImageElement;
        const face = getComputedStyle(b.querySelector(".play-button-face")!);
        const own = getComputedStyle(b);
        return {
          named: [...b.querySelectorAll("img")].filter((i) => i.alt === "JUGAR").map((i) => i.getAttribute("src")),
          shown: b.querySelector("img.shown")!.getAttribute("src"),
          top: top.getAttribute("src"),
          // The disabled look is painted with the pictures, never on the button's own layer.
          button: [own.opacity, own.filter],
          face: [face.opacity, face.filter],
        };
      });
    const off = "buttons/button_jugar_off.png";
    const on = "buttons/button_jugar_on.png";
    const busy = "buttons/button_salir.png";
    expect(await look()).toEqual({ named: [off], shown: off, top: off, button: ["1", "none"], face: ["1", "none"] });
    await button.hover();
    expect(await look()).toEqual({ named: [off], shown: off, top: on, button: ["1", "none"], face: ["1", "none"] });
    // Pressed with the pointer on it: the busy picture wins over the hover one.
    await button.click();
    expect(await look()).toEqual({
      named: [busy],
      shown: busy,
      top: busy,
      button: ["1", "none"],
      // grayscale(0.8) as a painted SVG filter.
      face: ["0.5", 'url("#vt-disabled-grey")'],
    });
  });

  it("shows a failure in the error box until it is dismissed, and a game exit keeps it", async () => {
    const refusal = "A launch is already in progress.";
    const page = await openMain({ launch_minecraft: { error: refusal } });
    await page.locator(".play-button").click();
    await expect.poll(() => page.locator(".error-box .error-text").textContent()).toBe(refusal);
    expect(await page.locator(".status-wrapper").count()).toBe(0);
    expect(await buttonState(page)).toEqual({ disabled: false, image: "buttons/button_salir.png", ready: false });
    await emit(page, "game-exited", null);
    expect(await page.locator(".error-box").count()).toBe(1);
    await page.locator(".dismiss-btn").click();
    expect(await page.locator(".error-box").count()).toBe(0);
    expect(await buttonState(page)).toEqual({ disabled: false, image: "buttons/button_jugar_off.png", ready: true });
  });

  it.each([
    [
      "an address",
      "HTTP 404 Not Found for http://127.0.0.1:47800/server/static/versions/vantorine-main-1.20.1-fabric/mods/optional/" +
        "a".repeat(90) +
        "/mod.jar",
    ],
    [
      "a Windows path",
      "Failed to rename C:\\Users\\jugador\\AppData\\Roaming\\.vantorine\\instance\\mods\\" +
        "b".repeat(80) +
        ".jar.tmp: access denied",
    ],
  ])(
    "wraps a long failure holding %s inside its box and keeps the dismiss button in the window",
    async (what, message) => {
      const page = await openMain({ launch_minecraft: { error: message } });
      await page.locator(".play-button").click();
      await expect.poll(() => page.locator(".error-box .error-text").textContent()).toBe(message);
      const boxes = await layout(
        page,
        { box: ".error-box", text: ".error-text", dismiss: ".dismiss-btn" },
        ".error-text",
      );
      expect(inside(boxes.box, boxes.view), `${what}: the box ${JSON.stringify(boxes)}`).toBe(true);
      expect(inside(boxes.text, boxes.box), `${what}: the text ${JSON.stringify(boxes)}`).toBe(true);
      expect(inside(boxes.dismiss, boxes.box), `${what}: the dismiss button ${JSON.stringify(boxes)}`).toBe(true);
      expect(boxes.textOverflows).toBe(false);
      mkdirSync(ARTIFACTS, { recursive: true });
      if (what === "an address") await page.screenshot({ path: join(ARTIFACTS, "main-page-long-error-chromium.png") });
      await page.locator(".dismiss-btn").click();
      expect(await page.locator(".error-box").count()).toBe(0);
    },
  );

  // The core's status texts: the first one of a launch, and the longest ones,
  // which carry a file name from the server (no break points).
  it.each([
    ["the first text", "Checking for updates…"],
    ["a restored file", "Restoring missing file: " + "c".repeat(300) + ".jar"],
    ["a download's label", "Downloading " + "d".repeat(240) + ".jar (3/40)…"],
  ])("keeps the status pill with %s inside the window, right-aligned over the button", async (what, text) => {
    const page = await openMain({ launch_minecraft: { hold: true } });
    await page.locator(".play-button").click();
    await emit(page, "launch-status", text);
    expect(await statusText(page)).toBe(text);
    // The last navigation entry at its widest, under the pointer (moved, not
    // hovered: a pill over the entry would hold the hover back).
    const last = (await page.locator(".nav-item").last().boundingBox())!;
    await page.mouse.move(last.x + last.width / 2, last.y + last.height / 2);
    await page
      .waitForFunction(() => document.querySelector(".nav-item:last-child")!.getBoundingClientRect().width >= 139, null, {
        timeout: 5000,
      })
      .catch(() => {});
    const boxes = await layout(
      page,
      { pill: ".status-wrapper", text: ".status-msg", button: ".play-button", nav: ".nav-item:last-child" },
      ".status-msg",
    );
    expect(inside(boxes.pill, boxes.view), `${what}: the pill ${JSON.stringify(boxes)}`).toBe(true);
    expect(inside(boxes.text, boxes.pill), `${what}: the text ${JSON.stringify(boxes)}`).toBe(true);
    expect(boxes.textOverflows).toBe(false);
    expect(Math.abs(boxes.pill.right - boxes.button.right), `${what}: ${JSON.stringify(boxes)}`).toBeLessThan(1);
    // Clear of every navigation entry, the widened one included.
    const entries = await page.evaluate(() =>
      [...document.querySelectorAll(".nav-item")].map((e) => {
        const r = e.getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      }),
    );
    const apart = (a: Box, b: Box) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
    for (const [i, entry] of entries.entries())
      expect(apart(boxes.pill, entry), `${what}: the pill over entry ${i + 1} ${JSON.stringify(boxes)}`).toBe(true);
    // Every line the player reads ends at the pill's right padding.
    const lines = await page.evaluate(() => {
      const range = document.createRange();
      range.selectNodeContents(document.querySelector(".status-msg")!);
      const pill = document.querySelector(".status-wrapper")!;
      const style = getComputedStyle(pill);
      const edge =
        pill.getBoundingClientRect().right - parseFloat(style.paddingRight) - parseFloat(style.borderRightWidth);
      const rows = new Map<number, number>();
      for (const r of range.getClientRects())
        rows.set(Math.round(r.top), Math.max(rows.get(Math.round(r.top)) ?? 0, r.right));
      return [...rows.values()].map((right) => Math.round(edge - right));
    });
    expect(lines.length, `${what}: ${JSON.stringify(lines)}`).toBeGreaterThan(0);
    for (const gap of lines) expect(Math.abs(gap), `${what}: each line's gap to the right edge ${lines}`).toBeLessThan(2);
    if (what === "a restored file") {
      mkdirSync(ARTIFACTS, { recursive: true });
      await page.screenshot({ path: join(ARTIFACTS, "main-page-long-status-chromium.png") });
    }
  });

  // The picture drawn on top at the button's centre with the pointer on it.
  const shownUnderPointer = async (page: Page) => {
    const box = (await page.locator(".play-button").boundingBox())!;
    const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
    await page.mouse.move(x, y);
    await page.waitForFunction(() => !!document.querySelector(".play-button:hover"));
    return page.evaluate(
      ([px, py]) =>
        document
          .elementsFromPoint(px, py)
          .find((e): e is HTMLImageElement => e instanceof HTMLImageElement)
          ?.getAttribute("src") ?? null,
      [x, y] as const,
    );
  };
  const BUSY = "buttons/button_salir.png";
  it.each<[string, FakeResponses, (page: Page) => Promise<unknown>, string]>([
    ["ready", {}, async () => {}, "buttons/button_jugar_on.png"],
    ["working", { launch_minecraft: { hold: true } }, (page) => page.locator(".play-button").click(), BUSY],
    ["running", { refresh_play_state: { ok: { is_running: true, total_seconds: 5 } } }, async () => {}, BUSY],
    ["no account", { get_accounts: { ok: [account("offline", null, false)] } }, async () => {}, BUSY],
    ["error", { launch_minecraft: { error: "Failed" } }, (page) => page.locator(".play-button").click(), BUSY],
  ])("the hover picture shows only when ready: %s", async (name, responses, reach, shown) => {
    const page = await openMain(responses);
    await reach(page);
    await page.waitForFunction((n) => {
      const b = document.querySelector<HTMLButtonElement>(".play-button")!;
      const text = document.querySelector(".status-indicator")?.textContent ?? "";
      if (n === "ready") return !b.disabled;
      if (n === "working") return text === "Checking for updates…";
      if (n === "running") return text === "Launched!";
      if (n === "no account") return text === "Selecciona una cuenta en Ajustes";
      return !!document.querySelector(".error-box");
    }, name);
    expect(await shownUnderPointer(page)).toBe(shown);
    // Every picture stays in the page, loaded: none is swapped in on a change.
    const pictures = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLImageElement>(".play-button img")].map((i) => [
        i.getAttribute("src"),
        i.complete,
      ]),
    );
    expect(pictures).toEqual([
      ["buttons/button_jugar_off.png", true],
      ["buttons/button_jugar_on.png", true],
      [BUSY, true],
    ]);
  });

  it("sends stored settings over the defaults and fails on a broken record without calling the core", async () => {
    const stored = {
      vt_mc_settings: JSON.stringify({ resolutionWidth: 1600, fullscreen: true, extra: 1 }),
      vt_java_settings: JSON.stringify({ ramMin: 4096, ramMax: 8192, jvmArgs: "-Xss1M" }),
      vt_launcher_settings: JSON.stringify({ gameDirectory: "%appdata%/otra" }),
    };
    const page = await openMain({ launch_minecraft: { ok: "Minecraft launched!" } }, stored);
    const shown = await watchStatus(page);
    await page.locator(".play-button").click();
    await expect.poll(shown).toContain("Launched!");
    const [call] = await callsOf(page, "launch_minecraft");
    expect(call.args.mcSettings).toEqual({
      resolutionWidth: 1600,
      resolutionHeight: 720,
      fullscreen: true,
      autoConnect: true,
      allowUserMods: false,
      extra: 1,
    });
    expect(call.args.javaSettings).toEqual({ ramMin: 4096, ramMax: 8192, javaPath: "", jvmArgs: "-Xss1M" });
    expect(call.args.launcherSettings).toEqual({ gameDirectory: "%appdata%/otra" });

    const broken = await openMain({}, { vt_java_settings: "{ramMin:" });
    await broken.locator(".play-button").click();
    await expect.poll(() => broken.locator(".error-text").textContent()).toMatch(/^SyntaxError: /);
    expect(await callsOf(broken, "launch_minecraft")).toEqual([]);
    expect(await broken.evaluate(() => localStorage.getItem("vt_java_settings"))).toBe("{ramMin:");
  });
});

describe("leaving the page", () => {
  it("during a launch: the launch goes on, comes back running and cannot be started twice", async () => {
    const page = await openMain({ launch_minecraft: { hold: true } });
    await page.locator(".play-button").click();
    await emit(page, "launch-status", "Downloading assets (42%)");

    await page.locator(".nav-item", { hasText: "Ajustes" }).click();
    expect((await settledScreen(page)).path).toBe("/settings");
    await page.goBack();
    expect((await settledScreen(page)).path).toBe("/");
    // Still the same launch: working, the button disabled, a press does nothing.
    expect(await statusText(page)).toBe("Downloading assets");
    expect(await buttonState(page)).toMatchObject({ disabled: true });
    await page.locator(".play-button").click({ force: true });
    await page.evaluate(() => document.querySelector<HTMLButtonElement>(".play-button")!.click());
    expect(await callsOf(page, "launch_minecraft")).toHaveLength(1);

    // The answer arrives while another screen is shown.
    await page.locator(".nav-item", { hasText: "Ajustes" }).click();
    expect((await settledScreen(page)).path).toBe("/settings");
    await respond(page, "refresh_play_state", { ok: { is_running: true, total_seconds: 12 } });
    await release(page, "launch_minecraft", { ok: "Minecraft launched!" });
    await page.goBack();
    expect((await settledScreen(page)).path).toBe("/");
    expect(await statusText(page)).toBe("Launched!");
    expect(await buttonState(page)).toEqual({ disabled: true, image: "buttons/button_salir.png", ready: false });
    await emit(page, "game-log", "[Render thread/INFO]: back again");
    expect((await logStrip(page))?.title).toBe("[Render thread/INFO]: back again");
    expect(await callsOf(page, "launch_minecraft")).toHaveLength(1);
  });

  it("leaves no event listener, window listener, poll or pending key reset behind", async () => {
    const page = await openMain({}, {}, true);
    // The clock is the browser context's, shared by the file's later pages: it runs on afterwards.
    try {
      const rootKeyListeners = 1;
      expect(await page.evaluate(() => (window as any).__fake.listenerCount())).toBe(3);
      expect(await live(page, "timers", 2000)).toBe(1);
      // From here the page's time moves only when the test says, however busy the machine.
      await page.clock.pauseAt(CLOCK_START.getTime() + 3_600_000);
      await page.mouse.move(200, 200);
      await page.keyboard.press("k");
      expect(await live(page, "timers", 1500)).toBe(2); // the page's reset and the root layout's
      expect(await live(page, "timers", 5000)).toBe(1);

      await page.evaluate(() => {
        history.pushState(null, "", "/settings");
        dispatchEvent(new PopStateEvent("popstate"));
      });
      // Past the fade's own end on this clock (a fade that ran in one style pass sends no
      // end event) and well short of the 1500 ms resets, which stay pending.
      await page.clock.runFor(PAGE_FADE_MS + PAGE_FADE_GRACE_MS + 200);
      expect((await settledScreen(page)).path).toBe("/settings");
      expect(await page.evaluate(() => (window as any).__fake.listenerCount())).toBe(0);
      const settingsBackground = 1; // the settings page's own moving background
      expect(await live(page, "listeners", "mousemove")).toBe(settingsBackground);
      expect(await live(page, "listeners", "keydown")).toBe(rootKeyListeners);
      expect(await live(page, "timers", 2000)).toBe(0);
      expect(await live(page, "timers", 5000)).toBe(0);
      expect(await live(page, "timers", 1500)).toBe(1); // the root layout's own
      const polls = (await callsOf(page, "refresh_play_state")).length;
      await page.clock.runFor(2500);
      expect((await callsOf(page, "refresh_play_state")).length).toBe(polls);
    } finally {
      await page.clock.resume();
    }
  });
});

describe("account box", () => {
  it.each<
    [
      string,
      ReturnType<typeof account>[],
      null | { kind: string; title: string; badge: boolean; face: "default" | "skin" },
    ]
  >([
    ["offline", [account("offline")], { kind: "Cuenta No Premium", title: "", badge: false, face: "default" }],
    [
      "Microsoft without a skin",
      [account("microsoft")],
      { kind: "Cuenta Premium Microsoft", title: "Cambiar Skin", badge: true, face: "default" },
    ],
    [
      "Microsoft with a skin",
      [account("microsoft", "http://textures.minecraft.net/texture/0a1b2c")],
      { kind: "Cuenta Premium Microsoft", title: "Cambiar Skin", badge: true, face: "skin" },
    ],
    ["no active account", [account("offline", null, false)], null],
  ])("%s", async (_name, accounts, expected) => {
    const page = await openMain({ get_accounts: { ok: accounts } });
    if (!expected) {
      expect(await page.locator(".user-profile").count()).toBe(0);
      expect(await statusText(page)).toBe("Selecciona una cuenta en Ajustes");
      expect(await buttonState(page)).toMatchObject({ disabled: true, image: "buttons/button_salir.png" });
      return;
    }
    const box = await page.evaluate(() => {
      const holder = document.querySelector<HTMLElement>(".avatar-container")!;
      const crop = holder.querySelector<HTMLElement>(".custom-head-crop");
      return {
        kind: document.querySelector(".account-type")!.textContent,
        title: holder.title,
        badge: !!holder.querySelector(".avatar-edit-overlay"),
        clickable: holder.classList.contains("clickable"),
        img: holder.querySelector("img")?.getAttribute("src") ?? null,
        alt: holder.querySelector("img")?.alt ?? null,
        background: crop ? getComputedStyle(crop).backgroundImage : null,
        size: crop ? getComputedStyle(crop).backgroundSize : null,
      };
    });
    expect(box).toMatchObject({
      kind: expected.kind,
      title: expected.title,
      badge: expected.badge,
      clickable: expected.badge,
    });
    if (expected.face === "default") {
      expect(box.img).toMatch(/\/avatar\/steve$/);
      expect(box.alt).toBe("User Avatar");
    } else {
      expect(box.background).toMatch(/\/\?url=textures\.minecraft\.net\/texture\/0a1b2c"\)$/);
      expect(box.size).toBe("336px 336px");
    }
    await page.locator(".avatar-container").click();
    expect((await settledScreen(page)).path).toBe(expected.badge ? "/skin-selector" : "/");
  });
});

describe("key sequences", () => {
  const logos = (page: Page) =>
    page.evaluate(() =>
      [".logo-container", ".idle-logo-container"].map((c) => {
        const el = document.querySelector(`${c} video, ${c} img`)!;
        return el.tagName === "VIDEO" ? "video" : el.getAttribute("src");
      }),
    );
  const is = (page: Page, expected: unknown) => async () =>
    JSON.stringify(await logos(page)) === JSON.stringify(expected);
  const golden = (page: Page, on: boolean) => async () =>
    (await page.locator(".launcher-layout.golden-mode").count()) === (on ? 1 : 0);
  // Where each place's picture lies, and whether it is the one shown.
  const pictures = (page: Page) =>
    page.evaluate(() =>
      [".logo-container", ".idle-logo-container"].map((c) => {
        // Boxes as laid out in the place, without the float's moves.
        const box = (e: HTMLElement | null) => (e ? [e.offsetLeft, e.offsetTop, e.offsetWidth] : null);
        const img = document.querySelector<HTMLImageElement>(`${c} img`)!;
        return {
          src: img.getAttribute("src"),
          over: img.classList.contains("logo-over-video"),
          under: img.classList.contains("logo-under-video"),
          hidden: img.getAttribute("aria-hidden") === "true",
          picture: box(img),
          video: box(document.querySelector<HTMLElement>(`${c} video`)),
          place: [0, 0, document.querySelector<HTMLElement>(c)!.offsetWidth],
          inFlow: getComputedStyle(img).position === "static",
        };
      }),
    );
  // The video's address held back until `release`, as a busy machine's decoder holds its first frame.
  async function holdVideo(page: Page) {
    let asked = 0;
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    await page.route("**/media/logo.mp4", async (route) => {
      asked++;
      await held;
      await route.fallback();
    });
    return { asked: () => asked, release };
  }

  it("switch the alternate logo and golden mode, and the video when both are on", async ({ skip }) => {
    const page = await openMain({});
    const root = page.locator(".launcher-layout");
    await pressSequence(page, letters("kolve"), is(page, ["/logo2.png", "/logo2.png"]), skip);
    await pressSequence(page, letters("TRUVALDO"), golden(page, true), skip);
    expect(await logos(page)).toEqual(["video", "video"]);
    const video = await page.evaluate(() => {
      const v = document.querySelector<HTMLVideoElement>(".logo-container video")!;
      return {
        loop: v.loop,
        muted: v.muted,
        autoplay: v.autoplay,
        cls: v.className,
        src: v.querySelector("source")!.getAttribute("src"),
      };
    });
    expect(video).toMatchObject({ loop: true, muted: true, autoplay: true });
    expect(video.cls).toContain("floating-logo");
    expect(video.src).toMatch(/\.mp4$/);
    await pressSequence(page, letters("truvaldo"), golden(page, false), skip);
    expect(await logos(page)).toEqual(["/logo2.png", "/logo2.png"]);
    expect(await root.getAttribute("class")).not.toContain("golden-mode");
    await pressSequence(page, letters("KOLVE"), is(page, ["/logo.png", "/logo.png"]), skip);
  });

  it("keep the picture over the video until the video has a frame to show", async ({ skip }) => {
    const page = await openMain({});
    const video = await holdVideo(page);
    const shown = async () =>
      (await pictures(page)).map((p) => ({ video: p.video !== null, picture: p.under ? null : p.src }));
    await pressSequence(page, letters("kolve"), is(page, ["/logo2.png", "/logo2.png"]), skip);
    await pressSequence(page, letters("TRUVALDO"), golden(page, true), skip);
    await expect.poll(video.asked).toBeGreaterThan(0);
    expect(await shown()).toEqual([
      { video: true, picture: "/logo2.png" },
      { video: true, picture: "/logo2.png" },
    ]);
    video.release();
    await expect.poll(shown, { timeout: 15_000 }).toEqual([
      { video: true, picture: null },
      { video: true, picture: null },
    ]);
  });

  it("switched off and on again, the picture waits for the new video's first frame once more", async ({ skip }) => {
    const page = await openMain({});
    await pressSequence(page, letters("kolve"), is(page, ["/logo2.png", "/logo2.png"]), skip);
    await pressSequence(page, letters("TRUVALDO"), golden(page, true), skip);
    const under = async () => (await pictures(page)).map((p) => p.under);
    await expect.poll(under, { timeout: 15_000 }).toEqual([true, true]);
    await pressSequence(page, letters("truvaldo"), golden(page, false), skip);
    const video = await holdVideo(page);
    await pressSequence(page, letters("truvaldo"), golden(page, true), skip);
    await expect.poll(video.asked).toBeGreaterThan(0);
    expect((await pictures(page)).map((p) => ({ over: p.over, under: p.under }))).toEqual([
      { over: true, under: false },
      { over: true, under: false },
    ]);
    video.release();
    await expect.poll(under, { timeout: 15_000 }).toEqual([true, true]);
  });

  it("lay the picture on its video's box while it waits, under the video once drawn, and in the page's flow otherwise", async ({
    skip,
  }) => {
    const page = await openMain({});
    const inFlow = async () => {
      for (const p of await pictures(page)) {
        expect(p).toMatchObject({ over: false, under: false, hidden: false, video: null, inFlow: true });
        // The place is as wide as its picture, which starts at its corner.
        expect(p.picture).toEqual(p.place);
      }
    };
    await inFlow();
    // The alternate logo outside golden mode is a picture like the first one.
    await pressSequence(page, letters("kolve"), is(page, ["/logo2.png", "/logo2.png"]), skip);
    await inFlow();
    const video = await holdVideo(page);
    await pressSequence(page, letters("TRUVALDO"), golden(page, true), skip);
    await expect.poll(video.asked).toBeGreaterThan(0);
    for (const p of await pictures(page)) {
      expect(p).toMatchObject({ over: true, hidden: false, inFlow: false });
      // On the video's box, not beside it.
      expect(p.picture).toEqual(p.video);
    }
    video.release();
    await expect.poll(async () => (await pictures(page)).map((p) => p.under), { timeout: 15_000 }).toEqual([true, true]);
    // Drawn whole under the video, all but transparent on a layer of its own,
    // so that only the layer changes when the video goes; left out for screen readers.
    for (const p of await pictures(page)) expect(p).toMatchObject({ hidden: true, inFlow: false });
    const looks = await page.evaluate(() =>
      [...document.querySelectorAll(".logo-under-video")].map((e) => {
        const s = getComputedStyle(e);
        return { clip: s.clipPath, opacity: Number(s.opacity), layer: s.willChange };
      }),
    );
    expect(looks).toHaveLength(2);
    for (const look of looks) {
      expect(look.clip).toBe("none");
      expect(look.opacity).toBeGreaterThan(0);
      expect(look.opacity).toBeLessThan(0.05);
      expect(look.layer).toBe("opacity");
    }
    await pressSequence(page, letters("truvaldo"), golden(page, false), skip);
    await inFlow();
  });

  it("the snake code opens the mini-game; with upper-case B A it does not", async ({ skip }) => {
    const page = await openMain({});
    const code = ["ArrowUp", "ArrowUp", "ArrowDown", "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowLeft", "ArrowRight"];
    for (const k of code) await page.keyboard.press(k);
    await page.keyboard.press("Shift+KeyB");
    await page.keyboard.press("Shift+KeyA");
    await page.waitForTimeout(200);
    expect((await settledScreen(page)).path).toBe("/");
    await pressSequence(page, [...code, "b", "a"], async () => new URL(page.url()).pathname === "/snake", skip);
    expect((await settledScreen(page)).path).toBe("/snake");
  });
});

describe("parallax and idle mode", () => {
  it("paints a burst of pointer moves once per frame, as a transform", async () => {
    const page = await openMain({});
    expect(await page.locator(".parallax-bg").evaluate((el) => (el as HTMLElement).style.transform)).toBe(
      "translate(0px, 0px) scale(1.05)",
    );
    const painted = await page.evaluate(async () => {
      const bg = document.querySelector<HTMLElement>(".parallax-bg")!;
      const seen: string[] = [];
      new MutationObserver(() => seen.push(bg.style.transform)).observe(bg, {
        attributes: true,
        attributeFilter: ["style"],
      });
      for (let i = 0; i <= 40; i++)
        window.dispatchEvent(new MouseEvent("mousemove", { clientX: (innerWidth * i) / 40, clientY: innerHeight }));
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return seen;
    });
    // The last position only: the right edge and the bottom move it 15 px up and left.
    expect(painted).toEqual(["translate(-15px, -15px) scale(1.05)"]);
  });

  it("goes idle 5 s after the last move only, and a move ends it at once", async () => {
    const page = await openMain({});
    const idle = () => page.locator(".launcher-layout").evaluate((el) => el.classList.contains("idle-mode"));
    await page.waitForTimeout(5500);
    expect(await idle()).toBe(false); // no move since the page was shown
    await page.mouse.move(300, 300);
    await page.waitForTimeout(3000);
    await page.keyboard.press("x"); // keys do not count
    await page.mouse.move(320, 300);
    await page.waitForTimeout(3500);
    expect(await idle()).toBe(false);
    await expect.poll(idle, { timeout: 15_000 }).toBe(true);
    const faded = await page.locator(".side-nav").evaluate((el) => getComputedStyle(el).pointerEvents);
    expect(faded).toBe("none");
    await page.mouse.move(10, 10);
    expect(await idle()).toBe(false);
  });
});

describe("outside services", () => {
  const count = (page: Page) => page.locator(".stats-count").textContent();

  it.each<[string, object, string]>([
    ["online", {}, "7/100"],
    ["offline", { player_count: { online: false } }, "0/0"],
  ])("player count, server %s", async (_name, state, expected) => {
    await ctx.world.setState(state);
    const page = await openMain({});
    expect(await count(page)).toBe(expected);
    const asked = (await ctx.world.requests()).filter((r) => r.path.startsWith("/mcstatus/"));
    expect(asked.map((r) => r.path)).toEqual(["/mcstatus/3/play.hollowfen.net"]);
  });

  it("an unreadable player count leaves the count empty and says so on the console", async () => {
    await ctx.world.script({ path: "/mcstatus/3/play.hollowfen.net", status: 500, body: "<html>down</html>" });
    const page = await ctx.h.open({ storage: DONE, init: LIVE, responses: { get_accounts: { ok: [] } } });
    const lines: string[] = [];
    page.on("console", (m) => lines.push(m.text()));
    await page.reload();
    await expect.poll(() => live(page, "listeners", "mousemove"), { timeout: 15_000 }).toBe(1);
    expect(await count(page)).toBe("/");
    expect(lines.some((l) => l.startsWith("Error fetching player count:"))).toBe(true);
  });

  it("a player-count service that never answers holds the key sequences back only until its time-out", async ({
    skip,
  }) => {
    await ctx.world.script({ path: "/mcstatus/3/play.hollowfen.net", delay_ms: 20_000 });
    const page = await ctx.h.open({ storage: DONE, init: LIVE, responses: { get_accounts: { ok: [] } } });
    const shown = Date.now();
    await expect.poll(() => live(page, "listeners", "keydown"), { timeout: 10_000 }).toBe(2);
    expect(Date.now() - shown).toBeLessThan(9000);
    const alternate = async () => (await page.locator(".logo-container img").getAttribute("src")) === "/logo2.png";
    await pressSequence(page, letters("kolve"), alternate, skip);
    expect(await count(page)).toBe("/");
  });

  it("loads the default face and a skin through the image proxy", async () => {
    const page = await openMain({ get_accounts: { ok: [account("offline")] } });
    await expect
      .poll(() => page.locator(".user-avatar").evaluate((img) => (img as HTMLImageElement).naturalWidth))
      .toBe(64);
    const skinned = await openMain({
      get_accounts: { ok: [account("microsoft", "https://textures.minecraft.net/texture/0a1b2c")] },
    });
    expect(await skinned.locator(".custom-head-crop").count()).toBe(1);
    await expect
      .poll(async () => (await ctx.world.requests()).filter((r) => r.path === "/imgproxy/").map((r) => r.query.url))
      .toEqual([["textures.minecraft.net/texture/0a1b2c"]]);
  });

  it("a skin picture that cannot be loaded gives the default player's face", async () => {
    await ctx.world.script({ path: "/imgproxy/", status: 404 });
    const page = await openMain({
      get_accounts: { ok: [account("microsoft", "https://textures.minecraft.net/texture/gone")] },
    });
    await expect
      .poll(() => page.locator(".custom-head-crop").evaluate((e) => getComputedStyle(e).backgroundImage))
      .toMatch(/^url\("data:image\/png;base64,/);
  });

  const opened = async (page: Page) =>
    (await callsOf(page, "plugin:shell|open")).map((c: { args: { path: string } }) => c.args.path);

  it.each<[string, object, object | null, boolean]>([
    ["an https link opens", { ad_link: "https://shop.example/oferta" }, null, true],
    ["a file address is not opened", { ad_link: "file:///etc/passwd" }, null, false],
    [
      "a failed link request opens nothing",
      {},
      { path: "/server/ad/link", status: 500, body: "https://shop.example/x" },
      false,
    ],
  ])("advertisement: %s", async (_name, state, fault, opens) => {
    await ctx.world.setState(state);
    if (fault) await ctx.world.script(fault);
    const page = await openMain({});
    const img = page.locator(".ad-container img");
    expect(await img.getAttribute("src")).toMatch(/\/server\/ad\?t=\d{13}$/);
    expect(await img.getAttribute("alt")).toBe("Anuncio del Servidor");
    await page.locator(".ad-container").click();
    await page.waitForTimeout(500);
    const link = (state as { ad_link?: string }).ad_link;
    expect(await opened(page)).toEqual(opens ? [link] : []);
  });

  it("a banner picture that fails to load goes away for the showing", async () => {
    await ctx.world.setState({ ad_missing: true });
    const page = await openMain({});
    await expect.poll(() => page.locator(".ad-container").count()).toBe(0);
  });

  it("the side navigation opens each address through the shell and goes to the settings", async () => {
    const page = await openMain({});
    const labels = await page.locator(".nav-label").allTextContents();
    expect(labels.slice(0, 6)).toEqual(["Ajustes", "Discord", "Web", "Tienda", "Normativa", "Twitter"]);
    expect(labels).toHaveLength(8);
    for (const label of labels.slice(1)) await page.locator(".nav-item", { hasText: label }).click();
    const base = ctx.world.url;
    expect(await opened(page)).toEqual([
      `${base}/site/discord`,
      `${base}/site/web`,
      `${base}/site/tienda`,
      `${base}/site/web/normativa`,
      `${base}/site/x`,
      `${base}/site/creator-one`,
      `${base}/site/creator-two`,
    ]);
    await page.locator(".nav-item", { hasText: "Ajustes" }).click();
    expect((await settledScreen(page)).path).toBe("/settings");
  });

  it("a launch with a chosen modpack sends and stores the optional entries the player kept", async () => {
    const page = await openMain(
      { launch_minecraft: { ok: "Minecraft launched!" } },
      { selectedModpackId: "vantorine-main", disabledOptionalMods: JSON.stringify(["m-shaders", "elsewhere"]) },
    );
    const shown = await watchStatus(page);
    await page.locator(".play-button").click();
    await expect.poll(shown).toContain("Launched!");
    const [call] = await callsOf(page, "launch_minecraft");
    expect(call.args).toMatchObject({
      apiBase: `${ctx.world.url}/server`,
      enabledOptionalMods: ["m-minimap"],
      selectedModpackId: "vantorine-main",
    });
    expect(await page.evaluate(() => localStorage.getItem("enabledOptionalMods"))).toBe('["m-minimap"]');
    const asked = (await ctx.world.requests()).filter((r) => r.path === "/server/api/modpack/info");
    expect(asked.map((r) => r.query.id)).toEqual([["vantorine-main"]]);
  });

  it("plays the looping logo video from its address", async ({ skip }) => {
    const page = await openMain({});
    const logo = page.locator(".logo-container img");
    await pressSequence(page, letters("kolve"), async () => (await logo.getAttribute("src")) === "/logo2.png", skip);
    await pressSequence(page, letters("truvaldo"), async () => (await page.locator("video").count()) === 2, skip);
    const video = page.locator(".logo-container video");
    await expect
      .poll(() => video.evaluate((v) => (v as HTMLVideoElement).readyState), { timeout: 15_000 })
      .toBeGreaterThanOrEqual(2);
    expect(await video.evaluate((v) => (v as HTMLVideoElement).error)).toBeNull();
  });
});
