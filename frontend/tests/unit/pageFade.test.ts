import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { endFade, PAGE_FADE_GRACE_MS, PAGE_FADE_MS } from "../../src/layout/pageFade";

// A fading screen: end events reach its listeners from itself or, bubbling, from a child.
function fadingScreen() {
  const listeners = new Map<string, Set<(e: Event) => void>>();
  const el = {
    addEventListener: (type: string, fn: (e: Event) => void) => {
      if (!listeners.has(type)) listeners.set(type, new Set());
      listeners.get(type)!.add(fn);
    },
    removeEventListener: (type: string, fn: (e: Event) => void) => listeners.get(type)?.delete(fn),
  };
  const child = {};
  const send = (type: string, target: object) => {
    for (const fn of [...(listeners.get(type) ?? [])]) fn({ type, target } as unknown as Event);
  };
  return { el: el as unknown as Element, child, send };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal("window", globalThis);
  vi.stubGlobal("requestAnimationFrame", (fn: () => void) => setTimeout(fn, 16));
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("the end of a screen's fade", () => {
  it.each(["transitionend", "animationend"])("a child's %s does not end it; the screen's own does", (type) => {
    const { el, child, send } = fadingScreen();
    const done = vi.fn();
    endFade(el, done);
    // Two frames on, the fade waits for its end.
    vi.advanceTimersByTime(32);
    send(type, child);
    expect(done).not.toHaveBeenCalled();
    send(type, el);
    send(type, el);
    expect(done).toHaveBeenCalledTimes(1);
  });

  it("without an end event it ends a little after its length", () => {
    const { el, child, send } = fadingScreen();
    const done = vi.fn();
    endFade(el, done);
    // Two frames on, the fade waits for its end.
    vi.advanceTimersByTime(32);
    send("transitionend", child);
    vi.advanceTimersByTime(PAGE_FADE_MS + PAGE_FADE_GRACE_MS - 1);
    expect(done).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(done).toHaveBeenCalledTimes(1);
  });
});
