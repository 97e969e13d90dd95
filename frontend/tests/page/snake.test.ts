// The snake game in the browser: its tick on a real timer, its keys, its
// stored best score and its leaving.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { settledScreen, startHarness, type Harness } from "./harness";

const ARTIFACTS = join(import.meta.dirname, "..", "..", "..", "build", "test-artifacts");

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
  mkdirSync(ARTIFACTS, { recursive: true });
});
afterAll(async () => {
  await h?.stop();
});
afterEach(async () => {
  await h.closePages();
  expect(h.outside, "requests to outside hosts").toEqual([]);
});

/**
 * The game on the test's clock (time moves only when the test says so), with
 * the page's 100 ms intervals counted as they start and stop.
 */
async function game(storage: Record<string, string> = {}): Promise<Page> {
  const page = await h.open({
    path: "/snake",
    storage: { vt_setup_done: "true", ...storage },
    beforeLoad: async (p) => {
      // Paused: the game's time moves only by runFor.
      await p.clock.install({ time: new Date("2026-01-01T00:00:00Z") });
      await p.clock.pauseAt(new Date("2026-01-01T00:00:01Z"));
      await p.addInitScript(() => {
        // Every later food lands on cell (1, 1), off every run these tests
        // steer: a random one ahead of the snake would add a point.
        Math.random = () => 0.05;
        const live = ((window as any).__ticks = new Set<number>());
        const set = window.setInterval.bind(window);
        const clear = window.clearInterval.bind(window);
        (window as any).setInterval = (fn: TimerHandler, ms?: number, ...rest: unknown[]) => {
          const id = set(fn, ms, ...rest);
          if (ms === 100) live.add(id);
          return id;
        };
        (window as any).clearInterval = (id?: number) => {
          live.delete(id as number);
          clear(id);
        };
      });
    },
  });
  await page.waitForSelector("[data-screen=SnakeGame]");
  return page;
}

const scores = async (page: Page) => ({
  score: await page.textContent(".snake-scores b.score"),
  best: await page.textContent(".snake-scores b.best"),
});
const isOver = (page: Page) =>
  page.evaluate(() => document.querySelector("[data-screen=SnakeGame]")!.getAttribute("data-over") === "true");

describe("snake", () => {
  it("runs right from the start, eats the first food, dies at the edge and stores the best score", async () => {
    const page = await game();
    await page.clock.runFor(500);
    expect(await scores(page)).toEqual({ score: "1", best: "0" });
    await page.screenshot({ path: join(ARTIFACTS, "snake-running.png") });
    await page.clock.runFor(400);
    expect(await isOver(page)).toBe(false);
    await page.clock.runFor(100);
    expect(await isOver(page)).toBe(true);
    expect(await scores(page)).toEqual({ score: "1", best: "1" });
    expect(await page.evaluate(() => localStorage.getItem("vt_snake_highscore"))).toBe("1");
    await page.clock.runFor(50);
    await page.screenshot({ path: join(ARTIFACTS, "snake-game-over.png") });

    // Space starts a new run; the record stays.
    await page.keyboard.press("Space");
    expect(await isOver(page)).toBe(false);
    expect(await scores(page)).toEqual({ score: "0", best: "1" });
    await page.clock.runFor(300);
    expect(await isOver(page)).toBe(false);
  });

  it.each<[string, string, string[]]>([
    ["no key", "1", []],
    ["the down arrow", "0", ["ArrowDown"]],
    ["a lower-case s", "0", ["s"]],
    ["an upper-case S", "1", ["Shift+S"]],
    ["a turn back against the last move", "1", ["ArrowLeft"]],
  ])("steered by %s, the run scores %s", async (_n, score, keys) => {
    const page = await game();
    for (const k of keys) await page.keyboard.press(k);
    await page.clock.runFor(1100);
    expect(await isOver(page)).toBe(true);
    expect((await scores(page)).score).toBe(score);
  });

  it("keeps its keys from a focused title-bar button, during a run and after it", async () => {
    const page = await game();
    await page.locator('.titlebar-btn[title="Maximizar"]').click();
    const toggles = () =>
      page.evaluate(
        () =>
          (window as any).__fake.calls.filter((c: { cmd: string }) => c.cmd === "plugin:window|toggle_maximize").length,
      );
    expect(await toggles()).toBe(1);
    expect(await page.evaluate(() => document.activeElement?.getAttribute("title"))).toBe("Maximizar");
    // During a run Space does nothing; the steering keys steer the snake only.
    await page.keyboard.press("Space");
    await page.keyboard.press("ArrowDown");
    await page.clock.runFor(1100);
    expect(await isOver(page)).toBe(true);
    expect((await scores(page)).score).toBe("0");
    await page.keyboard.press("Space");
    expect(await isOver(page)).toBe(false);
    expect(await toggles()).toBe(1);
  });

  it("a run that only equals the stored best score leaves it as it was", async () => {
    const page = await game({ vt_snake_highscore: "01" });
    expect((await scores(page)).best).toBe("1");
    await page.clock.runFor(1100);
    expect(await isOver(page)).toBe(true);
    expect(await page.evaluate(() => localStorage.getItem("vt_snake_highscore"))).toBe("01");
  });

  it("Escape during a run leads to / without keeping the score, and the tick ends", async () => {
    const page = await game();
    expect(await page.evaluate(() => (window as any).__ticks.size)).toBe(1);
    await page.clock.runFor(500);
    expect((await scores(page)).score).toBe("1");
    await page.keyboard.press("Escape");
    await page.clock.runFor(1000);
    expect(await settledScreen(page)).toEqual({ path: "/", screen: "MainPage" });
    expect(await page.evaluate(() => localStorage.getItem("vt_snake_highscore"))).toBeNull();
    expect(await page.evaluate(() => (window as any).__ticks.size)).toBe(0);
  });
});
