import { describe, expect, it } from "vitest";
import { G1_JVM_ARGS, type JavaSettings } from "../../src/core/storage";
import {
  boundsFor,
  cappedToMemory,
  DEFAULT_BOUNDS,
  dimensionFrom,
  withRamMax,
  withRamMin,
} from "../../src/screens/settings/settingsRules";

describe("width and height fields", () => {
  it.each<[string, number]>([
    ["", 1280],
    ["0", 1280],
    ["-0", 1280],
    ["abc", 1280],
    ["1920", 1920],
    ["1920.7", 1920],
    ["-5", -5],
    ["800px", 800],
  ])("%j stores %d", (text, stored) => {
    expect(dimensionFrom(text, 1280)).toBe(stored);
  });
});

const java = (ramMin: number, ramMax: number): JavaSettings => ({ ramMin, ramMax, jvmArgs: G1_JVM_ARGS });

describe("memory bounds", () => {
  it.each<[string, unknown, number, number, [number, number], [number, number]]>([
    // machine, answer, max bound, min bound, stored [min,max] before -> after
    ["a large machine", 32768, 32768, 8192, [4096, 8192], [4096, 8192]],
    ["a 6000 MiB machine", 6000, 6000, 6000, [4096, 8192], [4096, 6000]],
    ["a 3000 MiB machine", 3000, 3000, 3000, [4096, 8192], [3000, 3000]],
    ["an answer of 512", 512, 16384, 8192, [4096, 8192], [4096, 8192]],
    ["an answer of 0", 0, 16384, 8192, [4096, 8192], [4096, 8192]],
    ["an answer that is no number", "8192", 16384, 8192, [4096, 20000], [4096, 20000]],
  ])("%s", (_name, answer, maxBound, minBound, [min0, max0], [min1, max1]) => {
    const found = boundsFor(answer);
    expect(found ?? DEFAULT_BOUNDS).toEqual({ systemMemory: maxBound, minUpper: minBound });
    // Without a usable answer nothing is capped.
    const after = found ? cappedToMemory(java(min0, max0), found) : java(min0, max0);
    expect([after.ramMin, after.ramMax]).toEqual([min1, max1]);
  });

  it("never stores a minimum above the maximum", () => {
    expect(withRamMax(java(4096, 8192), 2048)).toMatchObject({ ramMin: 2048, ramMax: 2048 });
    expect(withRamMax(java(1024, 8192), 2048)).toMatchObject({ ramMin: 1024, ramMax: 2048 });
    expect(withRamMin(java(1024, 4096), 6144)).toMatchObject({ ramMin: 4096, ramMax: 4096 });
  });
});
