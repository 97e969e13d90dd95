import { describe, expect, it } from "vitest";
import {
  keyDirection,
  openingState,
  randomFood,
  restartState,
  steer,
  tick,
  type Cell,
  type Direction,
  type SnakeState,
} from "../../src/screens/snake/rules";

const noFood = () => ({ col: 0, row: 0 });
const c = (col: number, row: number): Cell => ({ col, row });

function run(state: SnakeState, ticks: number, keys: Record<number, Direction[]> = {}): SnakeState {
  for (let i = 0; i < ticks; i++) {
    for (const k of keys[i] ?? []) state = steer(state, k);
    state = tick(state, noFood);
  }
  return state;
}

const moving = (body: Cell[], direction: Direction, food: Cell | null = c(0, 19)): SnakeState => ({
  body,
  direction,
  nextDirection: direction,
  food,
  running: true,
  over: false,
  score: 0,
});

describe("ticks", () => {
  it.each<
    [string, SnakeState, number, Record<number, Direction[]>, Partial<SnakeState> & { head?: Cell; length?: number }]
  >([
    [
      "eats the first food on the fifth tick",
      openingState(),
      5,
      {},
      { score: 1, length: 2, head: c(15, 10), running: true },
    ],
    ["is still alive with its head on the last column", openingState(), 9, {}, { head: c(19, 10), running: true }],
    ["dies at the right edge on the next tick", openingState(), 10, {}, { running: false, over: true, head: c(19, 10) }],
    [
      "ignores a turn back against the last move",
      openingState(),
      1,
      { 0: ["left"] },
      { head: c(11, 10), direction: "right" },
    ],
    [
      "takes the last key of a tick: up, then left, moves up",
      openingState(),
      1,
      { 0: ["up", "left"] },
      { head: c(10, 9), direction: "up" },
    ],
    ["takes up then right: the last one wins", openingState(), 1, { 0: ["up", "right"] }, { head: c(11, 10) }],
    ["dies at the top edge", moving([c(5, 0)], "up"), 1, {}, { running: false, over: true }],
    ["dies at the left edge", moving([c(0, 5)], "left"), 1, {}, { running: false, over: true }],
    // A 2 x 2 square: head 0,0, then 1,0, 1,1, tail 0,1; turning down enters the tail's cell.
    [
      "dies entering the tail's cell although the tail would leave it",
      moving([c(0, 0), c(1, 0), c(1, 1), c(0, 1)], "left", null),
      1,
      { 0: ["down"] },
      { running: false, over: true },
    ],
    ["does nothing once over", { ...moving([c(3, 3)], "right"), running: false, over: true }, 3, {}, { head: c(3, 3) }],
  ])("%s", (_name, start, ticks, keys, expected) => {
    const { head, length, ...fields } = expected;
    const end = run(start, ticks, keys);
    expect(end).toMatchObject(fields);
    if (head) expect(end.body[0]).toEqual(head);
    if (length !== undefined) expect(end.body).toHaveLength(length);
  });

  it("moves the whole body, dropping the tail cell", () => {
    const end = tick(moving([c(5, 5), c(4, 5), c(3, 5)], "right"), noFood);
    expect(end.body).toEqual([c(6, 5), c(5, 5), c(4, 5)]);
  });

  it("ends the run when the body fills the board after eating", () => {
    // Every cell but 19,19 taken, head at 18,19 moving right onto the food there.
    const body: Cell[] = [c(18, 19)];
    for (let row = 0; row < 20; row++)
      for (let col = 0; col < 20; col++) if (!(row === 19 && col >= 18)) body.push(c(col, row));
    const end = tick(moving(body, "right", c(19, 19)), (b) => randomFood(b));
    expect(end.body).toHaveLength(400);
    expect(end).toMatchObject({ score: 1, food: null, running: false, over: true });
  });
});

describe("food", () => {
  it("picks again while the cell is part of the body", () => {
    // 0.5 -> 10,10 (the body), then 0 -> 0,0.
    const rolls = [0.5, 0.5, 0, 0];
    expect(randomFood([c(10, 10)], () => rolls.shift()!)).toEqual(c(0, 0));
  });

  it("a restart starts at 10,10 going right with a placed food", () => {
    const s = restartState(() => c(3, 4));
    expect(s).toMatchObject({
      body: [c(10, 10)],
      direction: "right",
      nextDirection: "right",
      food: c(3, 4),
      score: 0,
      running: true,
      over: false,
    });
  });
});

describe("keys", () => {
  it.each([
    ["ArrowUp", "up"],
    ["w", "up"],
    ["ArrowDown", "down"],
    ["s", "down"],
    ["ArrowLeft", "left"],
    ["a", "left"],
    ["ArrowRight", "right"],
    ["d", "right"],
    ["W", null],
    ["A", null],
    ["S", null],
    ["D", null],
    [" ", null],
    ["x", null],
  ])("%j steers %s", (key, dir) => {
    expect(keyDirection(key)).toBe(dir);
  });
});
