import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createScope } from "../../src/core/scope";
import { KeyBuffer } from "../../src/core/keyBuffer";
import { createFakeCore, installWindow, type FakeCore } from "./fakes";

let core: FakeCore;
let win: ReturnType<typeof installWindow>;
beforeEach(() => {
  vi.useFakeTimers();
  core = createFakeCore();
  win = installWindow(core);
});
afterEach(() => vi.useRealTimers());

describe("screen scope", () => {
  it("stops listeners, timers and window listeners when the screen is left", async () => {
    const scope = createScope();
    const ticks: string[] = [];
    await scope.listen("launch-status", () => ticks.push("event"));
    scope.setInterval(() => ticks.push("poll"), 2000);
    scope.setTimeout(() => ticks.push("once"), 1500);
    scope.onWindow("keydown", () => ticks.push("key"));

    vi.advanceTimersByTime(2000);
    core.emit("launch-status", "x");
    win.dispatchEvent(new Event("keydown"));
    expect(ticks).toEqual(["once", "poll", "event", "key"]);

    scope.dispose();
    vi.advanceTimersByTime(10_000);
    core.emit("launch-status", "x");
    win.dispatchEvent(new Event("keydown"));
    await Promise.resolve();
    expect(ticks).toHaveLength(4);
    expect(core.listeners.size).toBe(0);
    expect(scope.alive).toBe(false);
  });

  it("removes a listener whose registration finished after the screen was left", async () => {
    const release = core.holdListen();
    const scope = createScope();
    const handler = vi.fn();
    const pending = scope.listen("game-log", handler);
    scope.dispose();
    release();
    await pending;
    await Promise.resolve();
    core.emit("game-log", "late");
    expect(handler).not.toHaveBeenCalled();
    expect(core.listeners.size).toBe(0);
    expect(core.unlistened).toHaveLength(1);
  });

  it("starts nothing once the screen is gone", async () => {
    const scope = createScope();
    scope.dispose();
    const fn = vi.fn();
    expect(scope.setInterval(fn, 10)).toBeUndefined();
    expect(scope.setTimeout(fn, 10)).toBeUndefined();
    scope.onWindow("keydown", fn);
    await scope.listen("game-log", fn);
    vi.advanceTimersByTime(100);
    win.dispatchEvent(new Event("keydown"));
    expect(fn).not.toHaveBeenCalled();
    expect(core.listeners.size).toBe(0);
  });

  it("runs a cleanup added after disposal at once", () => {
    const scope = createScope();
    scope.dispose();
    const fn = vi.fn();
    scope.onDispose(fn);
    expect(fn).toHaveBeenCalledOnce();
  });
});

describe("key buffer", () => {
  it.each([
    [["A", "D", "M", "I", "N"], "ADMIN"],
    [["a", "d", "m", "i", "n"], "ADMIN"],
    [["x", "y", "a", "D", "m", "I", "n"], "ADMIN"],
    [["Shift", "A", "D"], "IFTAD"],
    [["A", "D", "Shift", "M", "I", "N"], "FTMIN"],
  ])("keeps the last characters of %j", (keys, expected) => {
    const buffer = new KeyBuffer(5);
    let last = "";
    for (const k of keys) last = buffer.push(k);
    expect(last).toBe(expected);
  });
});

describe("scope of a component", () => {
  it("ends when the component is disposed", async () => {
    const { createRoot } = await import("solid-js");
    const { useScope } = await import("../../src/core/scope");
    const tick = vi.fn();
    const dispose = createRoot((dispose) => {
      useScope().setInterval(tick, 100);
      return dispose;
    });
    vi.advanceTimersByTime(100);
    dispose();
    vi.advanceTimersByTime(1000);
    expect(tick).toHaveBeenCalledOnce();
  });
});
