// What the settings page's browser test files share: the stand-in world and
// the browser for the file, the page opened on "/settings", stored values
// and screenshots under build/test-artifacts/.
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, afterEach, beforeAll, beforeEach, expect } from "vitest";
import type { Page } from "playwright-core";
import { settledScreen, startHarness, type FakeResponses, type Harness } from "./harness";
import { startWorld, type World } from "./world";

const ARTIFACTS = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "..", "build", "test-artifacts");

/** Registers the file's hooks; the fields are set once the file's tests run. */
export function useSettingsPage() {
  const ctx = { h: undefined as unknown as Harness, world: undefined as unknown as World };
  beforeAll(async () => {
    ctx.world = await startWorld();
    ctx.h = await startHarness();
    mkdirSync(ARTIFACTS, { recursive: true });
  });
  afterAll(async () => {
    await ctx.h?.stop();
    await ctx.world?.stop();
  });
  beforeEach(async () => {
    await ctx.world.reset();
  });
  afterEach(async () => {
    await ctx.h.closePages();
    expect(ctx.h.outside, "requests to outside hosts").toEqual([]);
  });
  return ctx;
}

export async function openSettings(
  h: Harness,
  options: { storage?: Record<string, string>; responses?: FakeResponses } = {},
): Promise<Page> {
  const page = await h.open({
    path: "/settings",
    storage: { vt_setup_done: "true", ...options.storage },
    responses: { get_accounts: { ok: [] }, get_sys_info: { ok: 16384 }, ...options.responses },
  });
  await settledScreen(page);
  return page;
}

export async function showTab(page: Page, id: string) {
  await page.click(`.settings-tab-button[data-tab-id="${id}"]`);
  await page.waitForSelector(`.settings-tab[data-tab="${id}"]`);
}

/** A stored value read as JSON (null when absent). */
export const stored = (page: Page, key: string) =>
  page.evaluate((k) => {
    const v = localStorage.getItem(k);
    return v === null ? null : JSON.parse(v);
  }, key);

/** The arguments of every call of one command so far. */
export const callsOf = (page: Page, cmd: string) =>
  page.evaluate(
    (c) => (window as any).__fake.calls.filter((x: { cmd: string }) => x.cmd === c).map((x: { args: unknown }) => x.args),
    cmd,
  );

export async function screenshot(page: Page, name: string) {
  await page.waitForTimeout(300); // the panel's fade-in
  await page.screenshot({ path: join(ARTIFACTS, `${name}.png`) });
}
