// The update banner and the Launcher tab's update button, each mounted on a
// test-only page over the fake core.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { build } from "vite";
import solid from "vite-plugin-solid";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { fakeCalls, startHarness, type FakeResponses, type Harness } from "./harness";

const here = dirname(fileURLToPath(import.meta.url));
const out = mkdtempSync(join(tmpdir(), "vt-update-page-"));
let h: Harness;

beforeAll(async () => {
  await build({
    root: join(here, "update"),
    base: "/",
    configFile: false,
    logLevel: "warn",
    plugins: [solid()],
    build: { outDir: out, emptyOutDir: true, target: "es2022" },
  });
  h = await startHarness(out);
});
afterAll(async () => {
  await h?.stop();
  rmSync(out, { recursive: true, force: true });
});
afterEach(async () => {
  await h.closePages();
  expect(h.outside, "requests to outside hosts").toEqual([]);
});

const CHECK = "plugin:updater|check";
const DOWNLOAD = "plugin:updater|download_and_install";
const RESTART = "plugin:process|restart";
const REFUSED = { error: `Command ${RESTART} not allowed by ACL` };
const UPDATE = { rid: 1, currentVersion: "0.1.8", version: "0.1.9", date: null, body: null, rawJson: {} };

const started = (contentLength: number | null) => ({ event: "Started", data: { contentLength } });
const chunk = (chunkLength: number) => ({ event: "Progress", data: { chunkLength } });
const finished = { event: "Finished" };

type Step = { send: unknown } | { settle: { ok: unknown } | { error: string } };

async function open(part: "banner" | "check", responses: FakeResponses, query = ""): Promise<Page> {
  return h.open({ path: `/?part=${part}${query}`, responses });
}

const ARTIFACTS = join(here, "..", "..", "..", "build", "test-artifacts");
const shot = (page: Page, name: string) => page.screenshot({ path: join(ARTIFACTS, `${name}.png`) });

const consoleErrors = (page: Page) => page.evaluate(() => ((window as any).__consoleErrors as string[]).join("\n"));

async function play(page: Page, steps: Step[]) {
  await page.waitForFunction((cmd) => (window as any).__fake.calls.some((c: any) => c.cmd === cmd), DOWNLOAD);
  const channel = await page.evaluate(
    (cmd) => (window as any).__fake.calls.filter((c: any) => c.cmd === cmd).at(-1).args.onEvent.__channel,
    DOWNLOAD,
  );
  for (const step of steps) {
    if ("send" in step) await page.evaluate(([id, m]) => (window as any).__fake.send(id, m), [channel, step.send]);
    else await page.evaluate(([cmd, o]) => (window as any).__fake.settle(cmd, o), [DOWNLOAD, step.settle]);
  }
}

async function textsAfter(page: Page, selector: string, steps: Step[]): Promise<string[]> {
  const texts: string[] = [];
  await page.waitForFunction((cmd) => (window as any).__fake.calls.some((c: any) => c.cmd === cmd), DOWNLOAD);
  texts.push((await page.textContent(selector)) ?? "");
  for (const step of steps) {
    await play(page, [step]);
    texts.push((await page.textContent(selector)) ?? "");
  }
  return texts;
}

describe("update banner", () => {
  it.each([
    ["no update is due", { ok: null }],
    ["the check fails", { error: "the update feed answered 500 Internal Server Error" }],
  ])("stays hidden when %s", async (_name, answer) => {
    const page = await open("banner", { [CHECK]: answer });
    await page.waitForFunction((cmd) => (window as any).__fake.calls.some((c: any) => c.cmd === cmd), CHECK);
    await page.waitForTimeout(200);
    expect(await page.locator(".update-banner").count()).toBe(0);
    if ("error" in answer)
      expect(await consoleErrors(page)).toContain("Failed to check for launcher updates in background");
  });

  it("checks only once the main page says it is ready", async () => {
    const page = await open("banner", { [CHECK]: { ok: UPDATE } }, "&ready=later");
    await page.waitForTimeout(300);
    expect(await fakeCalls(page)).not.toContain(CHECK);
    await page.evaluate(() => (window as any).__ready());
    await page.waitForSelector(".update-banner");
    expect((await fakeCalls(page)).filter((c) => c === CHECK)).toHaveLength(1);
  });

  it("offers the update and shows each step of a download with a length", async () => {
    const page = await open("banner", { [CHECK]: { ok: UPDATE }, [DOWNLOAD]: { pending: true }, [RESTART]: REFUSED });
    await page.waitForSelector(".update-banner");
    expect(await page.textContent(".update-banner-title")).toBe("¡Actualización del Launcher Disponible!");
    expect(await page.textContent(".update-banner-version")).toBe("Versión 0.1.9");
    const button = page.locator(".update-banner-button");
    expect(await button.textContent()).toBe("Actualizar Ahora");
    await button.click();
    const texts = await textsAfter(page, ".update-banner-button", [
      { send: started(1000) },
      { send: chunk(333) },
      { send: chunk(334) },
      { send: chunk(333) },
      { send: finished },
    ]);
    expect(texts).toEqual([
      "Iniciando...",
      "Descargando...",
      "Descargando... 33%",
      "Descargando... 67%",
      "Descargando... 100%",
      "Reiniciando...",
    ]);
    expect(await button.isDisabled()).toBe(true);
    await shot(page, "update-banner-restarting");
    // The installer would have ended the launcher; the restart request that follows is refused.
    await play(page, [{ settle: { ok: null } }]);
    await page.waitForFunction(
      () => document.querySelector(".update-banner-button")?.textContent === "Error al actualizar.",
    );
    expect(await fakeCalls(page)).toContain(RESTART);
    expect(await consoleErrors(page)).toContain("Failed to install update:");
  });

  it("keeps saying Descargando... without a length, and never Reiniciando... when the signature fails", async () => {
    const page = await open("banner", { [CHECK]: { ok: UPDATE }, [DOWNLOAD]: { pending: true } });
    await page.click(".update-banner-button");
    const texts = await textsAfter(page, ".update-banner-button", [
      { send: started(null) },
      { send: chunk(500) },
      { send: chunk(500) },
      { settle: { error: "the update was signed with another key" } },
    ]);
    expect(texts).toEqual(["Iniciando...", "Descargando...", "Descargando...", "Descargando...", "Error al actualizar."]);
    await shot(page, "update-banner-failed");
    expect(await fakeCalls(page)).not.toContain(RESTART);
  });

  it("offers the same update again 3 s after a failure, from the beginning", async () => {
    const page = await open("banner", {
      [CHECK]: { ok: UPDATE },
      [DOWNLOAD]: { error: "Download request failed with status: 404 Not Found" },
    });
    const button = page.locator(".update-banner-button");
    await button.click();
    await page.waitForFunction(
      () => document.querySelector(".update-banner-button")?.textContent === "Error al actualizar.",
    );
    expect(await button.isDisabled()).toBe(true);
    await page.waitForTimeout(2500);
    expect(await button.textContent()).toBe("Error al actualizar.");
    await page.waitForFunction(
      () => document.querySelector(".update-banner-button")?.textContent === "Actualizar Ahora",
      null,
      { timeout: 10_000 },
    );
    expect(await button.isDisabled()).toBe(false);
    await button.click();
    await page.waitForFunction(
      (cmd) => (window as any).__fake.calls.filter((c: any) => c.cmd === cmd).length === 2,
      DOWNLOAD,
    );
  });
});

describe("Launcher tab update button", () => {
  async function outcome(
    check: { ok: unknown } | { error: string },
    steps: Step[] = [],
    download: object = { pending: true },
  ) {
    const page = await open("check", {
      [CHECK]: check,
      [DOWNLOAD]: download as FakeResponses[string],
      [RESTART]: REFUSED,
    });
    const button = page.locator(".update-check-button");
    expect(await button.textContent()).toBe("Buscar Actualización");
    expect(await page.locator(".update-check-status").count()).toBe(0);
    await button.click();
    const texts = "ok" in check && check.ok ? await textsAfter(page, ".update-check-status", steps) : [];
    await page.waitForFunction(() => !(document.querySelector(".update-check-button") as HTMLButtonElement).disabled);
    expect(await button.textContent()).toBe("Buscar Actualización");
    return { page, texts, last: await page.textContent(".update-check-status") };
  }

  it.each([
    ["no update is due", { ok: null }, "El launcher está en la última versión."],
    ["the check fails", { error: "the update feed is not valid JSON" }, "Error al buscar actualización."],
  ])("tells when %s", async (_name, check, text) => {
    expect((await outcome(check)).last).toBe(text);
  });

  it("shows a download with a length, then the refused restart", async () => {
    const { texts, last } = await outcome({ ok: UPDATE }, [
      { send: started(1000) },
      { send: chunk(333) },
      { send: chunk(334) },
      { send: finished },
      { settle: { ok: null } },
    ]);
    expect(texts.slice(0, 5)).toEqual([
      "Actualización encontrada: 0.1.9. Descargando...",
      "Descargando actualización...",
      "Descargando actualización... 33%",
      "Descargando actualización... 67%",
      "Actualización instalada. Reiniciando...",
    ]);
    expect(last).toBe("Error al buscar actualización.");
  });

  it("shows 0 % at every piece without a length, and the failure of the download", async () => {
    const { texts, last } = await outcome({ ok: UPDATE }, [
      { send: started(null) },
      { send: chunk(400) },
      { send: chunk(400) },
      { settle: { error: "the update's signature does not match its content" } },
    ]);
    expect(texts.slice(1, 4)).toEqual([
      "Descargando actualización...",
      "Descargando actualización... 0%",
      "Descargando actualización... 0%",
    ]);
    expect(texts).not.toContain("Actualización instalada. Reiniciando...");
    expect(last).toBe("Error al buscar actualización.");
  });

  it("is disabled and says Buscando... while the check runs", async () => {
    const page = await open("check", { [CHECK]: { pending: true } });
    await page.click(".update-check-button");
    expect(await page.textContent(".update-check-button")).toBe("Buscando...");
    expect(await page.locator(".update-check-button").isDisabled()).toBe(true);
    expect(await page.textContent(".update-check-status")).toBe("Buscando actualizaciones...");
  });
});
