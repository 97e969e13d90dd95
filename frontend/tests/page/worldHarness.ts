// What most browser test files share: the stand-in world and one browser for
// the file, the world reset before each test, and after each test the pages
// closed and no request gone to an outside host.
import { afterAll, afterEach, beforeAll, beforeEach, expect } from "vitest";
import { startHarness, type Harness } from "./harness";
import { startWorld, type World } from "./world";

/** Registers the file's hooks; the getters answer once the file's tests run. */
export function useWorldHarness() {
  let h: Harness | undefined;
  let world: World | undefined;
  beforeAll(async () => {
    world = await startWorld();
    h = await startHarness();
  });
  afterAll(async () => {
    await h?.stop();
    await world?.stop();
  });
  beforeEach(async () => {
    await world!.reset();
  });
  afterEach(async () => {
    await h!.closePages();
    expect(h!.outside, "requests to outside hosts").toEqual([]);
  });
  return {
    get h(): Harness {
      return h!;
    },
    get world(): World {
      return world!;
    },
  };
}
