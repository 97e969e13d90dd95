import { describe, expect, it } from "vitest";
import { KeySequences, SNAKE_SEQUENCE, type KeyAction } from "../../../src/screens/main/keySequences";

// Timers run by hand: `wait(ms)` fires what is due.
function manualTimers() {
  let now = 0;
  let next = 1;
  const pending = new Map<number, { at: number; fn: () => void }>();
  return {
    setTimeout(fn: () => void, ms: number) {
      const id = next++;
      pending.set(id, { at: now + ms, fn });
      return id;
    },
    clearTimer(id: number | undefined) {
      if (id !== undefined) pending.delete(id);
    },
    wait(ms: number) {
      now += ms;
      for (const [id, t] of [...pending]) {
        if (t.at <= now) {
          pending.delete(id);
          t.fn();
        }
      }
    },
    get pending() {
      return pending.size;
    },
  };
}

type Step = string | { wait: number };
const SNAKE = [...SNAKE_SEQUENCE];

function play(steps: Step[]) {
  const timers = manualTimers();
  const seq = new KeySequences(timers);
  const actions: KeyAction[] = [];
  for (const s of steps) {
    if (typeof s === "string") actions.push(seq.press(s));
    else timers.wait(s.wait);
  }
  return { actions: actions.filter((a) => a !== null), timers, seq };
}

const letters = (word: string) => [...word];

describe("key sequences", () => {
  it.each<[string, Step[], KeyAction[]]>([
    ["the snake code", SNAKE, ["snake"]],
    ["snake after a stray key", ["x", ...SNAKE], ["snake"]],
    // A third ArrowUp sets the progress back to one step; the rest then fails.
    ["three ArrowUp in a row", ["ArrowUp", ...SNAKE], []],
    ["a broken try, then the code", [...SNAKE.slice(0, 4), "x", ...SNAKE], ["snake"]],
    // A wrong ArrowUp counts as the code's first step, so the code's second key follows it.
    ["a wrong ArrowUp starts the next try", [...SNAKE.slice(0, 3), ...SNAKE], ["snake"]],
    ["upper-case B A", [...SNAKE.slice(0, 8), "B", "A"], []],
    ["a pause of 1.5 s inside the code", [...SNAKE.slice(0, 5), { wait: 1500 }, ...SNAKE.slice(5)], []],
    ["short pauses inside the code", [...SNAKE.slice(0, 5), { wait: 1400 }, ...SNAKE.slice(5)], ["snake"]],
    ["KOLVE", letters("KOLVE"), ["alternate-logo"]],
    ["kolve in lower case", letters("kolve"), ["alternate-logo"]],
    ["KOLVE twice", letters("KOLVEKOLVE"), ["alternate-logo", "alternate-logo"]],
    ["TRUVALDO", letters("truValdo"), ["golden-mode"]],
    ["TRUVALDO twice", letters("TRUVALDOTRUVALDO"), ["golden-mode", "golden-mode"]],
    ["Shift between two letters", ["K", "O", "Shift", "L", "V", "E"], []],
    ["Shift before the word", ["Shift", ...letters("KOLVE")], ["alternate-logo"]],
    ["a pause inside a word", [...letters("KOL"), { wait: 1600 }, ...letters("VE")], []],
    ["letters before the word", letters("xyzkolve"), ["alternate-logo"]],
  ])("%s", (_name, steps, expected) => {
    expect(play(steps).actions).toEqual(expected);
  });

  it("starts no reset once the snake code completed, and leaves none when cancelled", () => {
    const { timers, seq } = play(SNAKE);
    expect(timers.pending).toBe(0);
    seq.press("k");
    expect(seq.pendingReset).toBe(true);
    seq.cancel();
    expect(timers.pending).toBe(0);
  });
});
