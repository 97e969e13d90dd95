import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { settledScreen, type FakeResponses } from "./harness";
import { callsOf, openSettings as open, screenshot, showTab, stored, useSettingsPage } from "./settingsSetup";
import { accountInfo } from "../accounts";

// The world only serves pictures here (avatars); these tabs ask the core alone.
const ctx = useSettingsPage();
const openSettings = (options: Parameters<typeof open>[1] = {}) => open(ctx.h, options);

const G1 =
  "-XX:+UnlockExperimentalVMOptions -XX:+UseG1GC -XX:G1NewSizePercent=20 -XX:G1ReservePercent=20 -XX:MaxGCPauseMillis=50 -XX:G1HeapRegionSize=32M";

/** Clicks the switch named `label`. */
const flip = (page: Page, label: string) => page.click(`label.toggle-switch:has([aria-label="${label}"])`);

/** Sets a slider or field the way a drag or paste does: one input event. */
const inputValue = (page: Page, selector: string, value: string) =>
  page.$eval(
    selector,
    (el, v) => {
      (el as HTMLInputElement).value = v;
      el.dispatchEvent(new Event("input", { bubbles: true }));
    },
    value,
  );

describe("frame", () => {
  it("opens on the Minecraft tab every time, with the tabs in order, and goes back home", async () => {
    const page = await openSettings();
    expect(await page.locator(".settings-tab-button").allTextContents()).toEqual([
      "Cuenta",
      "Minecraft",
      "Mods",
      "Resource Packs",
      "Java",
      "Launcher",
    ]);
    expect(await page.locator(".settings-tab-button.active").textContent()).toBe("Minecraft");
    await showTab(page, "java");
    expect(await page.locator(".settings-tab").count()).toBe(1);
    await page.click(".settings-back");
    expect((await settledScreen(page)).path).toBe("/");
    await page.evaluate(() => history.pushState(null, "", "/settings"));
    await page.evaluate(() => window.dispatchEvent(new PopStateEvent("popstate")));
    await page.waitForSelector('.settings-tab[data-tab="minecraft"]');
    expect(await page.locator(".settings-tab-button.active").textContent()).toBe("Minecraft");
  });

  it("moves the background against the pointer", async () => {
    const page = await openSettings();
    const shift = async () => {
      const t = await page.$eval(".settings-bg", (el) => (el as HTMLElement).style.transform);
      const m = /^translate\((-?[\d.]+)px, (-?[\d.]+)px\) scale\(1\.05\)$/.exec(t);
      return m ? [Number(m[1]), Number(m[2])] : t;
    };
    expect(await shift()).toEqual([0, 0]);
    // Right of centre and above it: the picture moves left and down.
    await page.mouse.move(1100, 155);
    await page.waitForFunction(
      () => !(document.querySelector(".settings-bg") as HTMLElement).style.transform.startsWith("translate(0px"),
    );
    const [x, y] = (await shift()) as number[];
    expect(x).toBeCloseTo(-6, 1);
    expect(y).toBeCloseTo(6, 1);
  });
});

describe("Minecraft tab", () => {
  it("stores the whole record on opening and after each change", async () => {
    const page = await openSettings({ storage: { vt_mc_settings: '{"resolutionWidth":1600,"extra":"kept"}' } });
    const base = {
      resolutionWidth: 1600,
      resolutionHeight: 720,
      fullscreen: false,
      autoConnect: true,
      allowUserMods: false,
      extra: "kept",
    };
    expect(await stored(page, "vt_mc_settings")).toEqual(base);
    await flip(page, "Abrir en pantalla completa.");
    expect(await stored(page, "vt_mc_settings")).toEqual({ ...base, fullscreen: true });
    await flip(page, "Conectar automáticamente al servidor al lanzar.");
    expect(await stored(page, "vt_mc_settings")).toEqual({ ...base, fullscreen: true, autoConnect: false });
    await flip(page, "Permitir mods propios");
    expect(await stored(page, "vt_mc_settings")).toEqual({
      ...base,
      fullscreen: true,
      autoConnect: false,
      allowUserMods: true,
    });
    await screenshot(page, "settings-minecraft");
  });

  it.each<[string, number, string, "fill" | "type"]>([
    ["emptied", 1280, "", "fill"],
    ["zero", 1280, "0", "fill"],
    ["a fraction", 1920, "1920.7", "fill"],
    ["typed key by key over a selection", 2560, "2560", "type"],
    ["a fraction typed key by key", 1920, "1920.7", "type"],
  ])("width %s shows and stores %d", async (_name, expected, text, how) => {
    const page = await openSettings();
    const field = page.locator('input[name="resolutionWidth"]');
    if (how === "fill") await field.fill(text);
    else {
      await field.selectText();
      await field.pressSequentially(text);
      await field.press("Tab");
    }
    expect((await stored(page, "vt_mc_settings")).resolutionWidth).toBe(expected);
    expect(await field.inputValue()).toBe(String(expected));
  });

  it("gives an emptied or zero height 720", async () => {
    const page = await openSettings({ storage: { vt_mc_settings: '{"resolutionHeight":1080}' } });
    const field = page.locator('input[name="resolutionHeight"]');
    await field.fill("");
    expect([(await stored(page, "vt_mc_settings")).resolutionHeight, await field.inputValue()]).toEqual([720, "720"]);
    await field.fill("1440");
    await field.fill("0");
    expect([(await stored(page, "vt_mc_settings")).resolutionHeight, await field.inputValue()]).toEqual([720, "720"]);
  });
});

describe("Java tab", () => {
  it.each<[string, number, string | undefined, number, number, number]>([
    // machine, get_sys_info, stored, slider max, stored min, stored max
    ["a large machine", 32768, undefined, 32768, 4096, 8192],
    ["a 6000 MiB machine", 6000, undefined, 6000, 4096, 6000],
    ["a 3000 MiB machine", 3000, undefined, 3000, 3000, 3000],
    ["a machine that reports 512", 512, '{"ramMax":12288}', 16384, 4096, 12288],
  ])("on %s bounds the sliders by the memory get_sys_info answers", async (name, memory, java, max, ramMin, ramMax) => {
    const page = await openSettings({
      storage: java ? { vt_java_settings: java } : {},
      responses: { get_sys_info: { ok: memory } },
    });
    await showTab(page, "java");
    await page.waitForFunction(
      (m) => document.querySelector('input[name="ramMax"]')?.getAttribute("max") === String(m),
      max,
    );
    expect(await stored(page, "vt_java_settings")).toEqual({ ramMin, ramMax, jvmArgs: G1 });
    expect(await page.locator(".group-label").first().textContent()).toBe(`Memoria RAM Máxima (${ramMax} MB)`);
    expect(await page.locator('input[name="ramMin"]').getAttribute("max")).toBe(String(Math.min(8192, max)));
    if (name === "a 6000 MiB machine") await screenshot(page, "settings-java");
  });

  it("keeps the minimum at or below the maximum and stores each change", async () => {
    const page = await openSettings();
    await showTab(page, "java");
    await inputValue(page, 'input[name="ramMax"]', "2048");
    expect(await stored(page, "vt_java_settings")).toEqual({ ramMin: 2048, ramMax: 2048, jvmArgs: G1 });
    await inputValue(page, 'input[name="ramMax"]', "6144");
    await inputValue(page, 'input[name="ramMin"]', "7168");
    expect(await stored(page, "vt_java_settings")).toMatchObject({ ramMin: 6144, ramMax: 6144 });
    expect(await page.locator('input[name="ramMin"]').inputValue()).toBe("6144");
    await page.focus('input[name="ramMin"]');
    await page.keyboard.press("ArrowLeft");
    expect(await stored(page, "vt_java_settings")).toMatchObject({ ramMin: 5632, ramMax: 6144 });
  });

  it("stores the JVM arguments as typed and restores the default line", async () => {
    const page = await openSettings();
    await showTab(page, "java");
    const area = page.locator('textarea[name="jvmArgs"]');
    await area.fill("  -Xss4M ");
    expect((await stored(page, "vt_java_settings")).jvmArgs).toBe("  -Xss4M ");
    await page.click("text=Restaurar por defecto");
    expect((await stored(page, "vt_java_settings")).jvmArgs).toBe(G1);
    expect(await area.inputValue()).toBe(G1);
  });
});

describe("Launcher tab", () => {
  it("takes the chosen folder, keeps the value when the chooser is cancelled, and restores the default", async () => {
    const page = await openSettings({ responses: { "plugin:dialog|open": { ok: "/home/ana/Juegos/vt" } } });
    await showTab(page, "launcher");
    expect(await stored(page, "vt_launcher_settings")).toEqual({ gameDirectory: "%appdata%/.vantorine" });
    await page.click("text=Explorar...");
    await page.waitForFunction(() => localStorage.getItem("vt_launcher_settings")!.includes("Juegos"));
    expect(await callsOf(page, "plugin:dialog|open")).toEqual([{ directory: true, multiple: false }]);
    expect(await page.locator('input[name="gameDirectory"]').inputValue()).toBe("/home/ana/Juegos/vt");

    await page.evaluate(() => (window as any).__fake.respond("plugin:dialog|open", { ok: null }));
    await page.click("text=Explorar...");
    await page.evaluate(() => (window as any).__fake.respond("plugin:dialog|open", { error: "no dialog" }));
    await page.click("text=Explorar...");
    expect(await stored(page, "vt_launcher_settings")).toEqual({ gameDirectory: "/home/ana/Juegos/vt" });

    await page.locator('input[name="gameDirectory"]').fill(" D:/Juegos ");
    expect(await stored(page, "vt_launcher_settings")).toEqual({ gameDirectory: " D:/Juegos " });
    await page.click("text=Restaurar por defecto");
    expect(await stored(page, "vt_launcher_settings")).toEqual({ gameDirectory: "%appdata%/.vantorine" });
    expect(await page.locator(".update-check-button").count()).toBe(1);
    await screenshot(page, "settings-launcher");
  });
});

const ALEX = accountInfo({ uuid: "0f3c1d2e-1111-2222-3333-444455556666", name: "Alex" });
const STEVE = accountInfo({ uuid: "5b8d0e7f9a1b4c2d8e3f4a5b6c7d8e9f", name: "Steve", type: "offline", isActive: false });

async function accountTab(responses: FakeResponses = {}) {
  const page = await openSettings({
    responses: {
      get_accounts: { ok: [ALEX, STEVE] },
      set_active_account: { ok: null },
      remove_account: { ok: null },
      add_offline_account: { ok: STEVE },
      start_ms_login: { ok: null },
      ...responses,
    },
  });
  await showTab(page, "account");
  return page;
}

const alerts = async (page: Page) =>
  (await callsOf(page, "plugin:dialog|message")).map((a: { message: string }) => a.message);
const commands = (page: Page) => page.evaluate(() => (window as any).__fake.calls.map((c: { cmd: string }) => c.cmd));

describe("account tab", () => {
  it("lists the accounts; a row chooses, the cross removes and Reconectar signs in, each alone", async () => {
    const page = await accountTab();
    await page.waitForSelector(".account-row");
    const rows = page.locator(".account-row");
    expect(await rows.locator(".account-type").allTextContents()).toEqual(["Microsoft", "Offline"]);
    // As shown: no other screen's style may change the casing.
    expect(await rows.locator(".account-type").allInnerTexts()).toEqual(["Microsoft", "Offline"]);
    expect(await rows.nth(0).locator(".account-selected").textContent()).toBe("Seleccionada");
    expect(await rows.nth(1).locator(".account-selected").count()).toBe(0);
    expect(await page.locator(".account-reconnect").count()).toBe(1);
    const avatars = await page
      .locator(".account-avatar")
      .evaluateAll((imgs) => imgs.map((i) => /\/avatar\/.*$/.exec((i as HTMLImageElement).src)?.[0]));
    expect(avatars).toEqual(["/avatar/Alex", "/avatar/steve"]);
    await screenshot(page, "settings-account");

    await rows.nth(1).click();
    await page.waitForFunction(
      () => (window as any).__fake.calls.filter((c: any) => c.cmd === "get_accounts").length === 2,
    );
    expect(await callsOf(page, "set_active_account")).toEqual([{ uuid: STEVE.uuid }]);

    await rows.nth(0).locator(".account-remove").click();
    await rows.nth(0).locator(".account-reconnect").click();
    await page.waitForFunction(
      () => (window as any).__fake.calls.filter((c: any) => c.cmd === "get_accounts").length === 3,
    );
    expect(await callsOf(page, "remove_account")).toEqual([{ uuid: ALEX.uuid }]);
    expect(await callsOf(page, "set_active_account")).toEqual([{ uuid: STEVE.uuid }]);
    expect(await callsOf(page, "start_ms_login")).toHaveLength(1);
  });

  it("shows the empty text while the list is awaited, when it is empty and when it fails", async () => {
    for (const answer of [{ hold: true as const }, { ok: [] }, { error: "Failed to read accounts" }]) {
      const page = await accountTab({ get_accounts: answer });
      await page.waitForFunction(() => (window as any).__fake.calls.some((c: any) => c.cmd === "get_accounts"));
      expect(await page.locator(".account-list").textContent()).toBe("No tienes ninguna cuenta guardada.");
      await page.close();
    }
  });

  it.each<[string, string, "Enter" | "button", string | null]>([
    ["a plain name with Enter", "Steve", "Enter", "Steve"],
    ["spaces around, with the button", "  Ana Lu  ", "button", "Ana Lu"],
    ["only spaces", "    ", "button", null],
  ])("adds %s", async (_name, typed, how, sent) => {
    const page = await accountTab({ add_offline_account: { hold: true } });
    const field = page.locator('input[placeholder="Nombre de usuario"]');
    await field.fill(typed);
    if (how === "Enter") await field.press("Enter");
    else await page.click(".offline-account-form button");
    // Emptied at once, before the core answers.
    expect(await field.inputValue()).toBe("");
    expect(await callsOf(page, "add_offline_account")).toEqual(sent === null ? [] : [{ name: sent }]);
    if (sent !== null) {
      await page.evaluate(
        (a) => {
          (window as any).__fake.respond("get_accounts", { ok: [a] });
          (window as any).__fake.release("add_offline_account", { ok: a });
        },
        accountInfo({ uuid: "1".repeat(32), name: sent, type: "offline" }),
      );
      await page.waitForFunction((n) => document.querySelector(".account-name")?.textContent === n, sent);
    }
  });

  describe("Microsoft sign-in", () => {
    const busy = (page: Page) =>
      page.evaluate(() => ({
        text: document.querySelector(".ms-signin-button")!.textContent,
        button: (document.querySelector(".ms-signin-button") as HTMLButtonElement).disabled,
        reconnect: (document.querySelector(".account-reconnect") as HTMLButtonElement).disabled,
      }));
    const idle = { text: "Iniciar Sesión con Microsoft", button: false, reconnect: false };

    it.each<[string, string, string | null]>([
      ["succeeds", "login-success", null],
      ["fails", "login-error", "Error logging in: Xbox account required."],
    ])("stays busy until it %s", async (_name, event, alert) => {
      const page = await accountTab();
      await page.waitForSelector(".account-reconnect");
      await page.click(".ms-signin-button");
      expect(await busy(page)).toEqual({ text: "Iniciando...", button: true, reconnect: true });
      await page.evaluate(([e, p]) => (window as any).__fake.emit(e, p), [
        event,
        event === "login-success" ? ALEX : "Xbox account required.",
      ] as const);
      await page.waitForFunction(() => !(document.querySelector(".ms-signin-button") as HTMLButtonElement).disabled);
      expect(await busy(page)).toEqual(idle);
      expect(await alerts(page)).toEqual(alert === null ? [] : [alert]);
      expect((await commands(page)).filter((c: string) => c === "get_accounts")).toHaveLength(alert === null ? 2 : 1);
    });

    it("shows the core's refusal and is ready again at once", async () => {
      const page = await accountTab({ start_ms_login: { error: "A login is already in progress." } });
      await page.waitForSelector(".account-reconnect");
      await page.click(".account-reconnect");
      await page.waitForFunction(() => !(document.querySelector(".ms-signin-button") as HTMLButtonElement).disabled);
      expect(await busy(page)).toEqual(idle);
      expect(await alerts(page)).toEqual(["Could not start login: A login is already in progress."]);
      expect(await callsOf(page, "set_active_account")).toEqual([]);
    });

    it("stops listening when the tab is left during a sign-in that never reports", async () => {
      const page = await accountTab();
      await page.waitForFunction(() => (window as any).__fake.listenerCount() === 2);
      await page.click(".ms-signin-button");
      await showTab(page, "minecraft");
      expect(await page.evaluate(() => (window as any).__fake.listenerCount())).toBe(0);
      await page.evaluate(() => (window as any).__fake.emit("login-error", "Login window was closed."));
      await showTab(page, "account");
      await page.waitForFunction(() => (window as any).__fake.listenerCount() === 2);
      expect(await alerts(page)).toEqual([]);
      expect(await busy(page)).toEqual(idle);
    });
  });
});
