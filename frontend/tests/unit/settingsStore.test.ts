import { beforeEach, describe, expect, it, vi } from "vitest";
import { G1_JVM_ARGS, KEYS } from "../../src/core/storage";
import { createSettingsStore } from "../../src/screens/settings/settingsStore";
import { installStorage, type MemoryStorage } from "./fakes";

let storage: MemoryStorage;
beforeEach(() => {
  storage = installStorage();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

const stored = (key: string) => JSON.parse(storage.getItem(key)!);

describe("settings records", () => {
  it("are stored whole when opened and after each change, keeping fields the page does not know", () => {
    storage.setItem(KEYS.mcSettings, JSON.stringify({ resolutionWidth: 1920, legacy: 1 }));
    const mc = createSettingsStore("mc");
    expect(stored(KEYS.mcSettings)).toEqual({
      resolutionWidth: 1920,
      resolutionHeight: 720,
      fullscreen: false,
      autoConnect: true,
      allowUserMods: false,
      legacy: 1,
    });
    mc.set("fullscreen", true);
    expect(stored(KEYS.mcSettings)).toMatchObject({ fullscreen: true, resolutionWidth: 1920, legacy: 1 });
    mc.set("resolutionHeight", 1080);
    expect(stored(KEYS.mcSettings)).toMatchObject({ fullscreen: true, resolutionHeight: 1080 });
  });

  it.each(["{not json", "", "null", "[1,2]"])("replace the stored text %j with the defaults", (text) => {
    storage.setItem(KEYS.javaSettings, text);
    createSettingsStore("java");
    expect(stored(KEYS.javaSettings)).toEqual({ ramMin: 4096, ramMax: 8192, jvmArgs: G1_JVM_ARGS });
  });
});
