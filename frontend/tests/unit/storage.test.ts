import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  G1_JVM_ARGS,
  KEYS,
  LAUNCH_DEFAULTS,
  SETTINGS_PAGE_DEFAULTS,
  openSettingsRecord,
  readDisabledOptionalMods,
  readDisabledOptionalModsForLaunch,
  readEnabledOptionalMods,
  readLaunchSettings,
  readSelectedModpackId,
  readSetupDone,
  readSnakeHighscore,
  writeDisabledOptionalMods,
  writeSetupDone,
} from "../../src/core/storage";
import { installStorage, type MemoryStorage } from "./fakes";

let storage: MemoryStorage;
beforeEach(() => {
  storage = installStorage();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("first-run flag", () => {
  it.each([
    [null, false],
    ["", false],
    ["TRUE", false],
    ["True", false],
    ["1", false],
    ["true ", false],
    ["true", true],
  ])("stored %j reads as %s", (value, expected) => {
    if (value !== null) storage.setItem(KEYS.setupDone, value);
    expect(readSetupDone()).toBe(expected);
  });

  it("is written as the text true", () => {
    writeSetupDone();
    expect(storage.getItem("vt_setup_done")).toBe("true");
  });
});

describe("launch settings", () => {
  it("uses the launch defaults on fresh storage", () => {
    expect(readLaunchSettings()).toEqual({
      mcSettings: {
        resolutionWidth: 1280,
        resolutionHeight: 720,
        fullscreen: false,
        autoConnect: true,
        allowUserMods: false,
      },
      javaSettings: { ramMin: 512, ramMax: 2048, javaPath: "", jvmArgs: G1_JVM_ARGS },
      launcherSettings: { gameDirectory: "%appdata%/.vantorine" },
    });
  });

  it("lays a partial stored object over the defaults and keeps extra keys", () => {
    storage.setItem(KEYS.mcSettings, JSON.stringify({ resolutionWidth: 1920, legacyKey: "x" }));
    storage.setItem(KEYS.javaSettings, JSON.stringify({ ramMax: 6144 }));
    const { mcSettings, javaSettings } = readLaunchSettings();
    expect(mcSettings).toEqual({ ...LAUNCH_DEFAULTS.mc, resolutionWidth: 1920, legacyKey: "x" });
    expect(javaSettings).toEqual({ ...LAUNCH_DEFAULTS.java, ramMax: 6144 });
  });

  it.each([
    ["empty text", "", LAUNCH_DEFAULTS.launcher],
    ["JSON that is not an object", "[1,2]", LAUNCH_DEFAULTS.launcher],
    ["JSON null", "null", LAUNCH_DEFAULTS.launcher],
  ])("takes the defaults for %s", (_name, text, expected) => {
    storage.setItem(KEYS.launcherSettings, text);
    expect(readLaunchSettings().launcherSettings).toEqual(expected);
  });

  it("throws the parser's error on broken JSON and leaves the value", () => {
    storage.setItem(KEYS.mcSettings, "{broken");
    expect(() => readLaunchSettings()).toThrow(SyntaxError);
    expect(storage.getItem(KEYS.mcSettings)).toBe("{broken");
  });
});

describe("settings page records", () => {
  it("writes the settings page defaults on first opening", () => {
    expect(openSettingsRecord("java")).toEqual({ ramMin: 4096, ramMax: 8192, jvmArgs: G1_JVM_ARGS });
    expect(JSON.parse(storage.getItem(KEYS.javaSettings)!)).toEqual(SETTINGS_PAGE_DEFAULTS.java);
    // From now on launches use the stored 4096/8192, not 512/2048.
    expect(readLaunchSettings().javaSettings).toMatchObject({ ramMin: 4096, ramMax: 8192, javaPath: "" });
  });

  it("replaces a broken value with the defaults at once", () => {
    storage.setItem(KEYS.mcSettings, "not json");
    expect(openSettingsRecord("mc")).toEqual(SETTINGS_PAGE_DEFAULTS.mc);
    expect(JSON.parse(storage.getItem(KEYS.mcSettings)!)).toEqual(SETTINGS_PAGE_DEFAULTS.mc);
  });

  it("keeps stored and extra keys in the rewrite", () => {
    storage.setItem(KEYS.mcSettings, JSON.stringify({ fullscreen: true, extra: 7 }));
    openSettingsRecord("mc");
    expect(JSON.parse(storage.getItem(KEYS.mcSettings)!)).toEqual({
      ...SETTINGS_PAGE_DEFAULTS.mc,
      fullscreen: true,
      extra: 7,
    });
  });
});

describe("optional mod lists", () => {
  it.each([
    ["absent", null, []],
    ["empty", "", []],
    ["not JSON", "[oops", []],
    ["JSON that is not a list", '{"a":1}', []],
    ["a list with stray values", '["a",3,"b"]', ["a", "b"]],
  ])("the settings tabs read %s as %j", (_name, text, expected) => {
    if (text !== null) storage.setItem(KEYS.disabledOptionalMods, text);
    expect(readDisabledOptionalMods()).toEqual(expected);
  });

  it.each([
    [readDisabledOptionalModsForLaunch, KEYS.disabledOptionalMods],
    [readEnabledOptionalMods, KEYS.enabledOptionalMods],
  ])("the launch's read %# is empty when absent or empty and throws when unreadable", (read, key) => {
    expect(read()).toEqual([]);
    storage.setItem(key, "");
    expect(read()).toEqual([]);
    storage.setItem(key, '["x","y"]');
    expect(read()).toEqual(["x", "y"]);
    storage.setItem(key, "{nope");
    expect(() => read()).toThrow(SyntaxError);
    storage.setItem(key, '"x"');
    expect(() => read()).toThrow(TypeError);
  });

  it("writes a JSON list in insertion order", () => {
    writeDisabledOptionalMods(new Set(["b", "a"]));
    expect(storage.getItem(KEYS.disabledOptionalMods)).toBe('["b","a"]');
  });

  it("reads the chosen modpack as stored, null when absent", () => {
    expect(readSelectedModpackId()).toBeNull();
    storage.setItem(KEYS.selectedModpackId, "pack & co");
    expect(readSelectedModpackId()).toBe("pack & co");
  });
});

describe("snake best score", () => {
  it.each([
    [null, 0],
    ["", 0],
    ["12", 12],
    ["12abc", 12],
    ["abc", 0],
    ["-5", 0],
    [" 7", 0],
  ])("stored %j reads as %d", (value, expected) => {
    if (value !== null) storage.setItem(KEYS.snakeHighscore, value);
    expect(readSnakeHighscore()).toBe(expected);
  });
});
