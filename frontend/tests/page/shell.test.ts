import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { fakeCalls, screensSeen, settledScreen, startHarness, type Harness } from "./harness";

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
});
afterAll(async () => {
  await h?.stop();
});
afterEach(async () => {
  await h.closePages();
  expect(h.outside, "requests to outside hosts").toEqual([]);
});

const DONE = { vt_setup_done: "true" };

describe("first-run redirect", () => {
  it.each([
    ["absent", undefined, "/setup"],
    ["empty", "", "/setup"],
    ["upper case", "TRUE", "/setup"],
    ["capitalised", "True", "/setup"],
    ["a digit", "1", "/setup"],
    ["padded", " true", "/setup"],
    ["exactly true", "true", "/"],
  ])("flag %s lands on the right screen", async (_name, flag, expected) => {
    const page = await h.open({ storage: flag === undefined ? {} : { vt_setup_done: flag } });
    const shown = await settledScreen(page);
    expect(shown.path).toBe(expected);
    expect(shown.screen).toBe(expected === "/" ? "MainPage" : "SetupWizard");
    expect(await page.locator(".titlebar").count()).toBe(expected === "/" ? 1 : 0);
  });

  it("leaves no history entry to go back to", async () => {
    const page = await h.open();
    await settledScreen(page);
    await page.goBack();
    expect(page.url()).not.toContain(h.url);
  });

  it("never creates the main page on a first run", async () => {
    const page = await h.open({ path: "/" });
    await settledScreen(page);
    expect(await screensSeen(page)).toEqual(["SetupWizard"]);
  });
});

type Step = { type: string } | { pause: number } | { shift: string } | { field: string };

async function play(page: Page, steps: Step[]) {
  for (const step of steps) {
    if ("type" in step) await page.keyboard.type(step.type);
    else if ("pause" in step) await page.waitForTimeout(step.pause);
    else if ("shift" in step) {
      await page.keyboard.down("Shift");
      for (const c of step.shift) await page.keyboard.press(`Key${c.toUpperCase()}`);
      await page.keyboard.up("Shift");
    } else {
      // A text field of a screen: the sequence is heard there too.
      await page.evaluate(() => {
        const input = document.createElement("input");
        input.id = "probe-field";
        // Above whatever the screen shows, clear of the title bar.
        input.style.cssText = "position:fixed;top:50%;left:50%;z-index:1000";
        document.querySelector(".app-container > *")!.appendChild(input);
      });
      await page.locator("#probe-field").click();
      await page.keyboard.type(step.field);
    }
  }
}

describe("ADMIN key sequence", () => {
  it.each<[string, Record<string, string>, Step[], string]>([
    ["upper case", DONE, [{ type: "ADMIN" }], "/login"],
    ["mixed case", DONE, [{ type: "aDmIn" }], "/login"],
    ["after other letters", DONE, [{ type: "qwxadmin" }], "/login"],
    ["with Shift held", DONE, [{ shift: "admin" }], "/login"],
    ["into a text field", DONE, [{ field: "admin" }], "/login"],
    ["on the first-run wizard", {}, [{ type: "admin" }], "/login"],
    ["with short pauses", DONE, [{ type: "ad" }, { pause: 1000 }, { type: "min" }], "/login"],
    ["with a pause of 1.5 s or more", DONE, [{ type: "ad" }, { pause: 1900 }, { type: "min" }], "/"],
    ["broken by another key", DONE, [{ type: "adm" }, { type: "x" }, { type: "in" }], "/"],
  ])("typed %s", async (_name, storage, steps, expected) => {
    const page = await h.open({ storage });
    await settledScreen(page);
    await play(page, steps);
    await page.waitForTimeout(100);
    const shown = await settledScreen(page);
    const start = storage.vt_setup_done === "true" ? "/" : "/setup";
    expect(shown.path).toBe(expected === "/" ? start : expected);
    if (expected === "/login") {
      expect(shown.screen).toBe("AdminLogin");
      expect(await page.locator(".titlebar").count()).toBe(1);
    }
  });

  it("opens /login as a new history entry and works again after it", async () => {
    const page = await h.open({ storage: DONE });
    await settledScreen(page);
    await page.keyboard.type("admin");
    expect((await settledScreen(page)).path).toBe("/login");
    await page.goBack();
    expect((await settledScreen(page)).path).toBe("/");
    await page.keyboard.type("ADMIN");
    expect((await settledScreen(page)).path).toBe("/login");
  });

  it("changes nothing when typed on the sign-in screen", async () => {
    const page = await h.open({ storage: DONE, path: "/login" });
    await settledScreen(page);
    const before = await page.evaluate(() => history.length);
    await page.keyboard.type("admin");
    await page.waitForTimeout(400);
    expect(await settledScreen(page)).toEqual({ path: "/login", screen: "AdminLogin" });
    expect(await page.evaluate(() => history.length)).toBe(before);
    expect(await screensSeen(page)).toEqual(["AdminLogin"]);
  });
});

describe("title bar", () => {
  it.each([
    ["Minimizar", "plugin:window|minimize"],
    ["Maximizar", "plugin:window|toggle_maximize"],
    ["Cerrar", "plugin:window|close"],
  ])("%s calls %s and does not drag", async (title, op) => {
    const page = await h.open({ storage: DONE });
    await page.locator(`.titlebar-btn[title="${title}"]`).click();
    expect(await fakeCalls(page)).toContain(op);
    expect(await fakeCalls(page)).not.toContain("plugin:window|start_dragging");
  });

  it("shows the product name with its three buttons", async () => {
    const page = await h.open({ storage: DONE });
    await expect(page.locator(".titlebar-brand").innerText()).resolves.toBe("Vantorine");
    expect(await page.locator(".titlebar-actions .titlebar-btn").count()).toBe(3);
  });

  it.each<[string, (page: Page) => Promise<void>, string[]]>([
    ["the empty bar", (p) => p.mouse.click(700, 12).then(() => undefined), ["plugin:window|start_dragging"]],
    [
      "the product name",
      (p) => p.locator(".titlebar-brand span").click({ force: true }),
      ["plugin:window|start_dragging"],
    ],
    ["a button", (p) => p.locator(".titlebar-btn.close").click(), ["plugin:window|close"]],
    [
      "the bar, twice",
      (p) => p.mouse.dblclick(700, 12),
      ["plugin:window|start_dragging", "plugin:window|internal_toggle_maximize"],
    ],
  ])("a press on %s drags only where marked", async (_n, press, expected) => {
    const page = await h.open({ storage: DONE });
    await press(page);
    const window = (await fakeCalls(page)).filter((c) => c.startsWith("plugin:window|"));
    expect(window).toEqual(expected);
  });

  it.each([
    [".titlebar-btn.close", "rgb(232, 17, 35)"],
    ['.titlebar-btn[title="Minimizar"]', "rgba(255, 255, 255, 0.1)"],
  ])("hovering %s turns it %s", async (selector, colour) => {
    const page = await h.open({ storage: DONE });
    await page.locator(selector).hover();
    await expect.poll(() => page.locator(selector).evaluate((el) => getComputedStyle(el).backgroundColor)).toBe(colour);
  });

  it("leaves a refused operation unhandled, for the crash reports", async () => {
    const refusal = "Command plugin:window|minimize not allowed by ACL";
    const page = await h.open({ storage: DONE, responses: { "plugin:window|minimize": { error: refusal } } });
    await page.locator('.titlebar-btn[title="Minimizar"]').click();
    await expect.poll(() => page.evaluate(() => (window as any).__rejections)).toEqual([refusal]);
    expect((await settledScreen(page)).path).toBe("/");
  });
});

describe("routes", () => {
  it.each([
    ["/", "MainPage", true],
    ["/setup", "SetupWizard", false],
    ["/settings", "SettingsPage", true],
    ["/skin-selector", "SkinSelector", true],
    ["/login", "AdminLogin", true],
    ["/register", "AdminRegister", true],
    ["/admin", "AdminPanel", true],
    ["/snake", "SnakeGame", true],
  ])("%s shows %s, title bar %s", async (path, screen, titleBar) => {
    const page = await h.open({ storage: DONE, path });
    expect(await settledScreen(page)).toEqual({ path, screen });
    expect(await page.locator(".titlebar").count()).toBe(titleBar ? 1 : 0);
  });

  it("shows no screen for an unknown path", async () => {
    const page = await h.open({ storage: DONE, path: "/" });
    await settledScreen(page);
    await page.goto(h.url + "/nowhere");
    await page.waitForSelector(".app-container");
    expect(await page.locator(".app-container > *").count()).toBe(0);
  });
});

describe("page-fade transition", () => {
  async function navigateByLink(page: Page, href: string) {
    await page.evaluate((to) => {
      const a = document.createElement("a");
      a.href = to;
      a.id = "probe-link";
      a.textContent = "go";
      a.style.cssText = "position:fixed;left:400px;top:400px;z-index:1";
      document.body.appendChild(a);
    }, href);
    await page.locator("#probe-link").click();
  }

  it("shows the first screen without a transition", async () => {
    const page = await h.open({ storage: DONE });
    await page.waitForTimeout(300);
    expect(await page.evaluate(() => (window as any).__fadeClasses)).toEqual([]);
  });

  it("fades the old screen out and the new one in, together", async () => {
    const page = await h.open({ storage: DONE });
    await settledScreen(page);
    await page.evaluate(() => {
      const log: { screens: string[]; classes: string[][] }[] = ((window as any).__frames = []);
      const container = document.querySelector(".app-container")!;
      const snap = () => {
        const kids = [...container.children];
        log.push({
          screens: kids.map((k) => k.getAttribute("data-screen") ?? "?"),
          classes: kids.map((k) => [...k.classList].filter((c) => c.startsWith("page-fade")).sort()),
        });
      };
      new MutationObserver(snap).observe(container, {
        subtree: true,
        childList: true,
        attributes: true,
        attributeFilter: ["class"],
      });
    });
    await navigateByLink(page, "/settings");
    expect(await settledScreen(page)).toEqual({ path: "/settings", screen: "SettingsPage" });
    const frames: { screens: string[]; classes: string[][] }[] = await page.evaluate(() => (window as any).__frames);
    const both = frames.filter((f) => f.screens.length === 2);
    expect(both.length).toBeGreaterThan(0);
    // The entering screen comes first, so the leaving one is drawn above it.
    expect(both[0].screens).toEqual(["SettingsPage", "MainPage"]);
    expect(both.some((f) => f.classes[0].join() === "page-fade-enter,page-fade-enter-active")).toBe(true);
    expect(both.some((f) => f.classes[1].join() === "page-fade-exit,page-fade-exit-active")).toBe(true);
    expect(both.some((f) => f.classes[0].join() === "page-fade-enter-active,page-fade-enter-to")).toBe(true);
    expect(both.some((f) => f.classes[1].join() === "page-fade-exit-active,page-fade-exit-to")).toBe(true);
    const last = frames[frames.length - 1];
    expect(last, JSON.stringify(frames)).toEqual({ screens: ["SettingsPage"], classes: [[]] });
  });

  it("ends a fade that sends no end event, and the new screen takes the clicks", async () => {
    const page = await h.open({ storage: DONE });
    await settledScreen(page);
    // No transition runs, so no transitionend comes, as when the class change
    // falls into one style pass on a busy machine.
    await page.addStyleTag({
      content: ".page-fade-enter-active, .page-fade-exit-active { transition: none !important; }",
    });
    await navigateByLink(page, "/settings");
    expect(await settledScreen(page)).toEqual({ path: "/settings", screen: "SettingsPage" });
    const hit = await page.evaluate(() =>
      document
        .elementFromPoint(innerWidth / 2, innerHeight / 2)
        ?.closest("[data-screen]")
        ?.getAttribute("data-screen"),
    );
    expect(hit).toBe("SettingsPage");
  });

  it("animates opacity and scale over 0.2 s", async () => {
    const page = await h.open({ storage: DONE });
    await settledScreen(page);
    const style = await page.evaluate(() => {
      const container = document.querySelector(".app-container")!;
      let probe!: HTMLDivElement;
      const read = (cls: string) => {
        probe = document.createElement("div");
        probe.className = cls;
        container.appendChild(probe);
        const s = getComputedStyle(probe);
        return { opacity: s.opacity, transform: s.transform, duration: s.transitionDuration };
      };
      return {
        enter: read("page-fade-enter page-fade-enter-active"),
        exitTo: read("page-fade-exit-to page-fade-exit-active"),
        position: getComputedStyle(probe).position,
      };
    });
    expect(style.position).toBe("absolute");
    expect(style.enter.opacity).toBe("0");
    expect(style.enter.transform).toBe("matrix(1.02, 0, 0, 1.02, 0, 0)");
    expect(style.enter.duration).toBe("0.2s, 0.2s");
    expect(style.exitTo.opacity).toBe("0");
    expect(style.exitTo.transform).toBe("matrix(0.98, 0, 0, 0.98, 0, 0)");
  });
});
