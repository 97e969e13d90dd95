// The first-run wizard in Chromium against the stand-in world's modpack list,
// with the fake core: the window operations around it, the two account
// roads, the hidden "SKIP" sequence and leaving it while it finishes.
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { settledScreen, type FakeResponses } from "./harness";
import { useWorldHarness } from "./worldHarness";

const ARTIFACTS = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "..", "build", "test-artifacts");
const FINISH_MS = 3500;

const ctx = useWorldHarness();
beforeAll(() => {
  mkdirSync(ARTIFACTS, { recursive: true });
});
beforeEach(async () => {
  await ctx.world.setState({ modpack_list: PACKS });
});

const PACKS = [
  { id: "alba", name: "alba", title: "Alba", javaVersion: "17", isDefault: false, thumbnail: "a.png" },
  { id: "brisa", name: "brisa", title: null, javaVersion: "21", isDefault: true, isNew: true },
  { id: "cierzo", name: "cierzo", title: "Cierzo", javaVersion: "21", isDefault: true, isnew: true },
];

async function openWizard(responses: FakeResponses = {}, storage: Record<string, string> = {}): Promise<Page> {
  const page = await ctx.h.open({ path: "/", storage, responses });
  await page.waitForSelector(".setup-wizard");
  return page;
}

/** Window operations called so far, as "op(args)". */
async function windowOps(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    (window as any).__fake.calls
      .filter((c: { cmd: string }) => c.cmd.startsWith("plugin:window|"))
      .map((c: { cmd: string; args: object }) => {
        const args = Object.values(c.args).join(",");
        return `${c.cmd.slice("plugin:window|".length)}(${args})`;
      }),
  );
}

const START_OPS = ["set_fullscreen(true)", "set_resizable(false)"];
const END_OPS = ["set_fullscreen(false)", "set_resizable(true)", "set_size(1375,775)", "center()"];

async function alerts(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    (window as any).__fake.calls
      .filter((c: { cmd: string }) => c.cmd === "plugin:dialog|message")
      .map((c: any) => c.args.message),
  );
}

async function callsOf(page: Page, cmd: string): Promise<unknown[]> {
  return page.evaluate(
    (name) => (window as any).__fake.calls.filter((c: any) => c.cmd === name).map((c: any) => c.args),
    cmd,
  );
}

const storage = (page: Page, key: string) => page.evaluate((k) => localStorage.getItem(k), key);
const step = (page: Page) => page.locator(".setup-wizard").getAttribute("data-step");
const cardsLoaded = (page: Page) => page.waitForSelector(".modpack-card");

async function toAccountStep(page: Page) {
  await cardsLoaded(page);
  await page.click(".setup-next");
  await page.waitForSelector(".step-account");
}

/** Waits out the finishing step and answers where the page settled. */
async function afterFinish(page: Page) {
  await page.waitForTimeout(FINISH_MS + 300);
  return settledScreen(page);
}

describe("a first run", () => {
  it("goes from the modpack choice through an offline account to the main page in the normal window", async () => {
    const page = await openWizard(
      { add_offline_account: { ok: { uuid: "u1", name: "Ana" } } },
      { selectedModpackId: "alba" },
    );
    expect((await settledScreen(page)).path).toBe("/setup");
    expect(await page.locator(".titlebar").count()).toBe(0);
    await cardsLoaded(page);
    expect(await windowOps(page)).toEqual(START_OPS);

    // The first default is chosen, whatever an earlier run stored; only isNew marks a new pack.
    const cards = await page
      .locator(".modpack-card")
      .evaluateAll((els) =>
        els.map((e) => ({ id: e.getAttribute("data-pack-id"), cls: e.className, text: e.textContent })),
      );
    expect(cards.map((c) => c.id)).toEqual(["alba", "brisa", "cierzo"]);
    expect(cards.map((c) => / active/.test(c.cls))).toEqual([false, true, false]);
    expect(cards.map((c) => /is-new-pack/.test(c.cls))).toEqual([false, true, false]);
    expect(cards[1].text).toContain("brisa");
    expect(cards[1].text).toContain("Java 21 • Recomendado");
    expect(await page.locator(".modpack-card .new-ribbon").count()).toBe(1);
    await page.screenshot({ path: join(ARTIFACTS, "wizard-modpack-step.png") });

    await page.click('.modpack-card[data-pack-id="cierzo"]');
    expect(await storage(page, "selectedModpackId")).toBe("alba");
    await page.click(".setup-next");
    await page.waitForSelector(".step-account");
    expect(await storage(page, "selectedModpackId")).toBe("cierzo");

    // Only spaces: nothing happens.
    await page.fill(".setup-offline-form input", "   ");
    await page.click(".setup-offline-form button");
    expect(await callsOf(page, "add_offline_account")).toEqual([]);

    await page.fill(".setup-offline-form input", "  Ana ");
    await page.click(".setup-offline-form button");
    await page.waitForSelector(".step-finish");
    expect(await callsOf(page, "add_offline_account")).toEqual([{ name: "Ana" }]);
    expect(await storage(page, "vt_setup_done")).toBe("true");
    expect(await windowOps(page)).toEqual(START_OPS);
    await page.waitForTimeout(1200);
    await page.screenshot({ path: join(ARTIFACTS, "wizard-finish-step.png") });

    expect(await afterFinish(page)).toEqual({ path: "/", screen: "MainPage" });
    expect(await windowOps(page)).toEqual([...START_OPS, ...END_OPS]);
    expect(await page.locator(".titlebar").count()).toBe(1);
    // The sign-in listeners went with the wizard; the main page listens to the launch's own events.
    expect(await page.evaluate(() => (window as any).__fake.listenedEvents())).not.toContain("login-success");
    expect(await page.evaluate(() => (window as any).__fake.listenedEvents())).not.toContain("login-error");
    await page.screenshot({ path: join(ARTIFACTS, "wizard-main-page.png") });
    expect(await alerts(page)).toEqual([]);
  });

  it("keeps the wizard when the offline account cannot be created", async () => {
    const page = await openWizard({ add_offline_account: { error: "Failed to save accounts: disk full" } });
    await toAccountStep(page);
    await page.fill(".setup-offline-form input", "Ana");
    await page.press(".setup-offline-form input", "Enter");
    await expect.poll(() => alerts(page)).toEqual(["Error creando cuenta offline."]);
    expect(await step(page)).toBe("1");
    expect(await page.inputValue(".setup-offline-form input")).toBe("Ana");
    expect(await page.isEnabled(".setup-offline-form button")).toBe(true);
    expect(await storage(page, "vt_setup_done")).toBeNull();
  });
});

describe("the Microsoft sign-in", () => {
  it("waits for the core's outcome: an error keeps the account step, a success finishes", async () => {
    const page = await openWizard({ start_ms_login: { ok: null } });
    await toAccountStep(page);
    await page.click(".setup-ms-button");
    await expect.poll(() => page.textContent(".setup-ms-button")).toBe("Iniciando...");
    expect(await page.isDisabled(".setup-ms-button")).toBe(true);
    expect(await page.isDisabled(".setup-offline-form button")).toBe(true);

    await page.evaluate(() => (window as any).__fake.emit("login-error", "Login window was closed."));
    await expect.poll(() => alerts(page)).toEqual(["Error al iniciar sesión: Login window was closed."]);
    expect(await page.textContent(".setup-ms-button")).toBe("Iniciar con Microsoft");
    expect(await step(page)).toBe("1");

    await page.click(".setup-ms-button");
    await page.evaluate(() => (window as any).__fake.emit("login-success", { uuid: "m1" }));
    await page.waitForSelector(".step-finish");
    expect(await callsOf(page, "start_ms_login")).toHaveLength(2);
    expect(await storage(page, "vt_setup_done")).toBe("true");
    expect(await afterFinish(page)).toEqual({ path: "/", screen: "MainPage" });
  });

  it("says so when the sign-in cannot start, and a login-success finishes from the first step too", async () => {
    const page = await openWizard({ start_ms_login: { error: "A login is already in progress." } });
    await toAccountStep(page);
    await page.click(".setup-ms-button");
    await expect.poll(() => alerts(page)).toEqual(["Error iniciando login Microsoft."]);
    expect(await page.isEnabled(".setup-ms-button")).toBe(true);
    await page.close();

    const first = await openWizard();
    await cardsLoaded(first);
    await first.evaluate(() => (window as any).__fake.emit("login-success", {}));
    await first.waitForSelector(".step-finish");
    expect(await storage(first, "selectedModpackId")).toBeNull();
  });
});

describe("window operations that fail", () => {
  it.each([
    [
      "full screen",
      "plugin:window|set_fullscreen",
      ["set_fullscreen(true)", "set_fullscreen(false)", "set_resizable(true)"],
    ],
    [
      "not resizable",
      "plugin:window|set_resizable",
      ["set_fullscreen(true)", "set_resizable(false)", "set_fullscreen(false)", "set_resizable(true)"],
    ],
  ])("at the start (%s): the window is put back and the wizard goes on", async (_name, failing, ops) => {
    const page = await openWizard({ [failing]: { error: "the window manager refused" } });
    await cardsLoaded(page);
    expect(await windowOps(page)).toEqual(ops);
    // The sequence and the events are still watched.
    await page.keyboard.type("skip");
    await page.waitForSelector(".step-finish");
    expect(await alerts(page)).toEqual([]);
  });

  it("at the end: the other operations still run and the main page opens", async () => {
    const page = await openWizard();
    await cardsLoaded(page);
    await page.evaluate(() => (window as any).__fake.respond("plugin:window|set_size", { error: "refused" }));
    await page.keyboard.type("SKIP");
    expect(await afterFinish(page)).toEqual({ path: "/", screen: "MainPage" });
    expect(await windowOps(page)).toEqual([...START_OPS, ...END_OPS]);
  });
});

describe("the SKIP sequence", () => {
  it.each([
    ["upper case at the first step", ["S", "K", "I", "P"], true],
    ["after a longer key name", ["Shift", "s", "k", "i", "p"], true],
    ["split by a pause of 1.5 s", ["s", "k", 1600, "i", "p"], false],
    ["with other letters before it", ["a", "s", "s", "k", "i", "p"], true],
  ] as const)("%s", async (_name, keys, finishes) => {
    const page = await openWizard();
    await cardsLoaded(page);
    for (const k of keys) {
      if (typeof k === "number") await page.waitForTimeout(k);
      else await page.keyboard.press(k);
    }
    await page.waitForTimeout(300);
    expect(await step(page)).toBe(finishes ? "2" : "0");
    expect(await storage(page, "vt_setup_done")).toBe(finishes ? "true" : null);
    expect(await storage(page, "selectedModpackId")).toBeNull();
    expect(await callsOf(page, "add_offline_account")).toEqual([]);
  });

  it("typed as a name in the offline field finishes without creating the account", async () => {
    const page = await openWizard();
    await toAccountStep(page);
    await page.click(".setup-offline-form input");
    await page.keyboard.type("Skippy");
    await page.waitForSelector(".step-finish");
    expect(await callsOf(page, "add_offline_account")).toEqual([]);
  });

  it("still finishes with an empty or failed list, whose grid stays empty", async () => {
    await ctx.world.script({ path: "/server/api/modpack/list", status: 500, body: "Internal error" });
    const page = await openWizard();
    await page.waitForSelector(".setup-loading", { state: "detached" });
    expect(await page.locator(".modpack-card").count()).toBe(0);
    expect(await page.isDisabled(".setup-next")).toBe(true);
    await page.keyboard.type("skip");
    await page.waitForSelector(".step-finish");
  });

  it("typed again while finishing does not move the window once the main page is shown", async () => {
    const page = await openWizard();
    await cardsLoaded(page);
    await page.keyboard.type("skip");
    await page.waitForTimeout(1000);
    await page.keyboard.type("skip");
    expect(await afterFinish(page)).toEqual({ path: "/", screen: "MainPage" });
    await page.waitForTimeout(1500);
    expect(await windowOps(page)).toEqual([...START_OPS, ...END_OPS]);
  });
});

describe("leaving the wizard", () => {
  it("while it finishes still gives the window back; the screen gone to stays", async () => {
    // With no operator registration open, the operator sequence stays on the sign-in.
    await ctx.world.setState({ operator_can_register: false });
    const page = await openWizard();
    await cardsLoaded(page);
    await page.keyboard.type("skip");
    await page.waitForSelector(".step-finish");
    await page.keyboard.type("admin");
    expect((await settledScreen(page)).path).toBe("/login");
    await page.waitForTimeout(FINISH_MS + 500);
    expect((await settledScreen(page)).path).toBe("/login");
    expect(await windowOps(page)).toEqual([...START_OPS, ...END_OPS]);
    expect(await page.evaluate(() => (window as any).__fake.listenerCount())).toBe(0);
    // Its key handler went with it.
    await page.keyboard.type("skip");
    await page.waitForTimeout(FINISH_MS + 500);
    expect((await settledScreen(page)).path).toBe("/login");
    expect(await windowOps(page)).toEqual([...START_OPS, ...END_OPS]);
  });
});
