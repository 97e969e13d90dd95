// What the settings page's browser test files share: the stand-in world and
// the browser for the file, the page opened on "/settings", stored values
// and screenshots under build/test-artifacts/.
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { beforeAll } from "vitest";
import type { Page } from "playwright-core";
import { settledScreen, type FakeResponses, type Harness } from "./harness";
import { useWorldHarness } from "./worldHarness";

const ARTIFACTS = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "..", "build", "test-artifacts");

/** Registers the file's hooks; the fields answer once the file's tests run. */
export function useSettingsPage() {
  const ctx = useWorldHarness();
  beforeAll(() => {
    mkdirSync(ARTIFACTS, { recursive: true });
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
