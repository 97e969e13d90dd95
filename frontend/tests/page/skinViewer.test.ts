// The real 3D viewer in Chromium with software WebGL: the skin selector's
// model is drawn (the canvas is not blank) from the stand-in world's skin.
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { pixelsOnScreen, startHarness, type Harness } from "./harness";
import { startWorld, type World } from "./world";
import { accountInfo } from "../accounts";

const ARTIFACTS = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "..", "build", "test-artifacts");

let h: Harness;
let world: World;
beforeAll(async () => {
  world = await startWorld();
  h = await startHarness({
    extraArgs: ["--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--ignore-gpu-blocklist"],
  });
  mkdirSync(ARTIFACTS, { recursive: true });
});
afterAll(async () => {
  await h?.stop();
  await world?.stop();
});

const ACCOUNT = accountInfo();

// The viewer's own canvas: its pixels that are not fully transparent, and their colours.
const drawn = (page: Page) =>
  page.evaluate(() => {
    const source = document.querySelector<HTMLCanvasElement>(".skin-canvas")!;
    const copy = document.createElement("canvas");
    copy.width = source.width;
    copy.height = source.height;
    const ctx = copy.getContext("2d")!;
    ctx.drawImage(source, 0, 0);
    const { data } = ctx.getImageData(0, 0, copy.width, copy.height);
    const colours = new Set<number>();
    let shown = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i + 3] === 0) continue;
      shown++;
      colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    }
    return { shown, colours: colours.size, webgl: !!source.getContext("webgl2") || !!source.getContext("webgl") };
  });

// A skin picture that cannot be loaded still leaves a player on the canvas.
it.each<[string, string[], string]>([
  ["with the account's skin", [], "skin-selector.png"],
  ["with the default skin when the account's cannot be loaded", ["Ana"], "skin-selector-default.png"],
])("draws the player model %s", async (_name, refused, shot) => {
  await world.reset();
  await world.setState({ skin_names_refused: refused });
  const page = await h.open({
    path: "/skin-selector",
    storage: { vt_setup_done: "true" },
    responses: { get_accounts: { ok: [ACCOUNT] } },
  });
  await page.waitForSelector(".skin-canvas", { state: "visible" });
  await expect.poll(async () => (await drawn(page)).colours, { timeout: 20_000 }).toBeGreaterThan(8);
  const result = await drawn(page);
  expect(result.shown).toBeGreaterThan(2000);
  expect(h.outside).toEqual([]);
  const requests = (await world.requests()).map((r) => r.path);
  expect(requests).toContain("/avatars/skin/Ana");
  await page.waitForTimeout(500);
  await page.screenshot({ path: join(ARTIFACTS, shot) });
});

// The player sees the copy of the viewer's canvas: each frame of the walking
// model replaces the one before, so the screen never holds more of the model
// than the viewer draws at one time (a trail of legs and arms otherwise).
it("shows the walking model without a trail of its earlier frames", async () => {
  await world.reset();
  const page = await h.open({
    path: "/skin-selector",
    storage: { vt_setup_done: "true" },
    responses: { get_accounts: { ok: [ACCOUNT] } },
  });
  await page.waitForSelector(".skin-canvas-shown", { state: "visible" });
  const modelNow = async () => (await drawn(page)).shown;
  await expect.poll(modelNow, { timeout: 20_000 }).toBeGreaterThan(2000);
  // Pixels of the viewer's box on the screen that are not the panel's dark ground.
  const onScreen = async () =>
    (await pixelsOnScreen(page, ".skin-canvas-shown")).filter(
      ([r, g, b]) => Math.abs(r - 9) + Math.abs(g - 9) + Math.abs(b - 11) > 24,
    ).length;
  // The legs and arms swing through their whole walk meanwhile.
  await page.waitForTimeout(3000);
  const before = await modelNow();
  const seen = await onScreen();
  const after = await modelNow();
  mkdirSync(ARTIFACTS, { recursive: true });
  await page.screenshot({ path: join(ARTIFACTS, "skin-selector-walking.png") });
  expect(seen, `on screen ${seen}, drawn ${before} and ${after}`).toBeGreaterThan(0.8 * Math.min(before, after));
  expect(seen, `on screen ${seen}, drawn ${before} and ${after}`).toBeLessThan(1.08 * Math.max(before, after));
});
