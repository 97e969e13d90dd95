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
