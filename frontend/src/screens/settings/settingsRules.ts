// How the Minecraft and Java tabs turn what the player types or slides into
// their stored records.

import type { JavaSettings } from "../../core/storage";

export const DEFAULT_WIDTH = 1280;
export const DEFAULT_HEIGHT = 720;

/**
 * A width or height field's value: the whole number at its start (the
 * fraction cut off, a minus sign kept); nothing readable or 0 gives the default.
 */
export function dimensionFrom(text: string, fallback: number): number {
  const n = Number.parseInt(text, 10);
  return Number.isNaN(n) || n === 0 ? fallback : n;
}

export const RAM_STEP = 512;
export const DEFAULT_SYSTEM_MEMORY = 16384;
export const MIN_SLIDER_CAP = 8192;

export interface MemoryBounds {
  /** Upper bound of the maximum slider. */
  systemMemory: number;
  /** Upper bound of the minimum slider. */
  minUpper: number;
}

export const DEFAULT_BOUNDS: MemoryBounds = { systemMemory: DEFAULT_SYSTEM_MEMORY, minUpper: MIN_SLIDER_CAP };

/** The machine's memory is taken only when it is a number above one step. */
export function boundsFor(sysInfo: unknown): MemoryBounds | null {
  if (typeof sysInfo !== "number" || !Number.isFinite(sysInfo) || sysInfo <= RAM_STEP) return null;
  return { systemMemory: sysInfo, minUpper: Math.min(MIN_SLIDER_CAP, sysInfo) };
}

/** A new maximum; the minimum follows it down so it never stands above it. */
export function withRamMax(java: JavaSettings, ramMax: number): JavaSettings {
  return { ...java, ramMax, ramMin: Math.min(java.ramMin, ramMax) };
}

/** A new minimum, never above the maximum. */
export function withRamMin(java: JavaSettings, ramMin: number): JavaSettings {
  return { ...java, ramMin: Math.min(ramMin, java.ramMax) };
}

/** The record capped to the machine's memory, or the same record when it fits. */
export function cappedToMemory(java: JavaSettings, bounds: MemoryBounds): JavaSettings {
  return java.ramMax > bounds.systemMemory ? withRamMax(java, bounds.systemMemory) : java;
}
