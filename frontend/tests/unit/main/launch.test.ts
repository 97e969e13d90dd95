import { beforeEach, describe, expect, it, vi } from "vitest";
import type { LaunchArgs, PlayState } from "../../../src/api/game";
import { G1_JVM_ARGS } from "../../../src/core/storage";
import { selectOptionalMods } from "../../../src/screens/main/launchArgs";
import { createLaunchStore, type LaunchDeps } from "../../../src/screens/main/launchStore";
import { installStorage, type MemoryStorage } from "../fakes";

const API = "http://api.test";
const MC_DEFAULTS = {
  resolutionWidth: 1280,
  resolutionHeight: 720,
  fullscreen: false,
  autoConnect: true,
  allowUserMods: false,
};
const JAVA_DEFAULTS = { ramMin: 512, ramMax: 2048, javaPath: "", jvmArgs: G1_JVM_ARGS };

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

type Answer = Response | Error;
const json = (body: unknown, status = 200) =>
  new Response(typeof body === "string" ? body : JSON.stringify(body), { status });

function deps(answer?: Answer, launch?: (args: LaunchArgs) => Promise<unknown>) {
  const launched: LaunchArgs[] = [];
  const asked: string[] = [];
  const d: LaunchDeps = {
    apiBase: API,
    hasActiveAccount: () => true,
    fetchModpackInfo: async (id) => {
      asked.push(id);
      if (!answer) throw new Error("no description scripted");
      if (answer instanceof Error) throw answer;
      return answer;
    },
    launch: async (args) => {
      launched.push(JSON.parse(JSON.stringify(args)));
      return launch ? launch(args) : "Minecraft launched!";
    },
  };
  return { d, launched, asked };
}

let storage: MemoryStorage;
beforeEach(() => {
  storage = installStorage();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

const mod = (id: string, enabled: boolean, optional: boolean, type?: string) => ({ id, enabled, optional, type });

describe("optional entries", () => {
  it.each<[string, unknown[], string[], string[]]>([
    [
      "enabled, optional, not switched off, in the server's order, any type",
      [
        mod("b", true, true),
        mod("req", true, false),
        mod("a", true, true, "resourcepack"),
        mod("s", true, true, "shaderpack"),
      ],
      [],
      ["b", "a", "s"],
    ],
    ["switched off", [mod("a", true, true), mod("b", true, true)], ["a"], ["b"]],
    ["optional but not enabled, whatever the disabled set says", [mod("a", false, true)], [], []],
    ["truthy is not true", [{ id: "a", enabled: 1, optional: "yes" }], [], []],
    ["elements that are not records", [null, 3, mod("a", true, true)], [], ["a"]],
  ])("%s", (_name, mods, disabled, expected) => {
    expect(selectOptionalMods(mods, new Set(disabled))).toEqual(expected);
  });
});

describe("launch arguments", () => {
  it("on fresh storage: the launch defaults, no modpack and no description request", async () => {
    const store = createLaunchStore();
    const { d, launched, asked } = deps();
    await store.press(d);
    expect(asked).toEqual([]);
    expect(launched).toEqual([
      {
        apiBase: API,
        enabledOptionalMods: [],
        selectedModpackId: null,
        mcSettings: MC_DEFAULTS,
        javaSettings: JAVA_DEFAULTS,
        launcherSettings: { gameDirectory: "%appdata%/.vantorine" },
      },
    ]);
    expect(store.launch().status).toBe("done");
  });

  it("with stored settings: stored keys win, missing ones take the defaults, extra ones are sent", async () => {
    storage.setItem("vt_mc_settings", JSON.stringify({ resolutionWidth: 1920, autoConnect: false, legacyKey: "x" }));
    storage.setItem("vt_java_settings", JSON.stringify({ ramMin: 4096, ramMax: 8192, jvmArgs: "-Xss2M" }));
    storage.setItem("vt_launcher_settings", JSON.stringify({ gameDirectory: "D:/Juegos" }));
    storage.setItem("selectedModpackId", "pack one");
    const store = createLaunchStore();
    const { d, launched, asked } = deps(json({ mods: [mod("opt", true, true)] }));
    await store.press(d);
    expect(asked).toEqual(["pack one"]);
    expect(launched[0]).toEqual({
      apiBase: API,
      enabledOptionalMods: ["opt"],
      selectedModpackId: "pack one",
      mcSettings: { ...MC_DEFAULTS, resolutionWidth: 1920, autoConnect: false, legacyKey: "x" },
      javaSettings: { ramMin: 4096, ramMax: 8192, javaPath: "", jvmArgs: "-Xss2M" },
      launcherSettings: { gameDirectory: "D:/Juegos" },
    });
    expect(Object.keys(launched[0])).toEqual([
      "apiBase",
      "enabledOptionalMods",
      "selectedModpackId",
      "mcSettings",
      "javaSettings",
      "launcherSettings",
    ]);
  });

  it("an empty stored id asks for no description", async () => {
    storage.setItem("selectedModpackId", "");
    const store = createLaunchStore();
    const { d, launched, asked } = deps();
    await store.press(d);
    expect(asked).toEqual([]);
    expect(launched[0].enabledOptionalMods).toEqual([]);
  });

  it("a pack changed while its description loads: the pack asked for is the pack sent", async () => {
    storage.setItem("selectedModpackId", "pack-a");
    const store = createLaunchStore();
    const info = deferred<Response>();
    const { d, launched, asked } = deps();
    d.fetchModpackInfo = (id) => {
      asked.push(id);
      return info.promise;
    };
    const pressed = store.press(d);
    await vi.waitFor(() => expect(asked).toEqual(["pack-a"]));
    storage.setItem("selectedModpackId", "pack-b");
    info.resolve(json({ mods: [mod("a-only", true, true)] }));
    await pressed;
    expect(launched[0]).toMatchObject({ selectedModpackId: "pack-a", enabledOptionalMods: ["a-only"] });
  });

  const STORED = JSON.stringify(["from-before"]);
  it.each<[string, Answer, Record<string, string>, string[], string | null]>([
    ["a good description decides and is stored", json({ mods: [mod("a", true, true)] }), {}, ["a"], '["a"]'],
    [
      "every optional entry switched off stores an empty list",
      json({ mods: [mod("a", true, true)] }),
      { disabledOptionalMods: '["a"]' },
      [],
      "[]",
    ],
    ["an empty mods list counts", json({ mods: [] }), {}, [], "[]"],
    ["a failure status sends none and stores nothing", json({ mods: [mod("a", true, true)] }, 503), {}, [], STORED],
    ["no mods sends none and stores nothing", json({ modpack: null }), {}, [], STORED],
    ["mods null sends none and stores nothing", json({ mods: null }), {}, [], STORED],
    ["a failed request falls back to the stored list", new TypeError("Failed to fetch"), {}, ["from-before"], STORED],
    ["a body that is not JSON falls back", json("<html>"), {}, ["from-before"], STORED],
    ["mods that are not a list fall back", json({ mods: { a: 1 } }), {}, ["from-before"], STORED],
    [
      "an unreadable disabled list falls back",
      json({ mods: [mod("a", true, true)] }),
      { disabledOptionalMods: "{oops" },
      ["from-before"],
      STORED,
    ],
  ])("%s", async (_name, answer, extra, sent, storedAfter) => {
    storage.setItem("selectedModpackId", "p");
    storage.setItem("enabledOptionalMods", STORED);
    for (const [k, v] of Object.entries(extra)) storage.setItem(k, v);
    const store = createLaunchStore();
    const { d, launched } = deps(answer);
    await store.press(d);
    expect(store.launch()).toEqual({ status: "done", message: "" });
    expect(launched[0].enabledOptionalMods).toEqual(sent);
    expect(storage.getItem("enabledOptionalMods")).toBe(storedAfter);
  });
});

describe("launch failures", () => {
  it.each<[string, Record<string, string>, boolean, RegExp | string]>([
    ["no active account", {}, false, "Error: No account selected"],
    ["broken game settings", { vt_mc_settings: "{broken" }, true, /^SyntaxError: /],
    ["broken Java settings", { vt_java_settings: "nope" }, true, /^SyntaxError: /],
    ["an unreadable fallback list", { selectedModpackId: "p", enabledOptionalMods: "[oops" }, true, /^SyntaxError: /],
  ])("%s: error box, no command call, stored values kept", async (_name, stored, active, text) => {
    for (const [k, v] of Object.entries(stored)) storage.setItem(k, v);
    const store = createLaunchStore();
    const { d, launched } = deps(new TypeError("Failed to fetch"));
    d.hasActiveAccount = () => active;
    await store.press(d);
    expect(launched).toEqual([]);
    expect(store.launch().status).toBe("error");
    expect(store.launch().message).toMatch(text);
    for (const [k, v] of Object.entries(stored)) expect(storage.getItem(k)).toBe(v);
  });

  it("shows the core's error text unchanged", async () => {
    const store = createLaunchStore();
    const { d } = deps(undefined, () => Promise.reject("Failed to download Java 21: HTTP 404 Not Found"));
    await store.press(d);
    expect(store.launch()).toEqual({ status: "error", message: "Failed to download Java 21: HTTP 404 Not Found" });
    store.dismissError();
    expect(store.launch().status).toBe("idle");
  });
});

describe("launch store", () => {
  const state = (is_running: boolean, total_seconds = 5): PlayState => ({ is_running, total_seconds });

  it("starts one launch per press while the first waits for the core", async () => {
    const store = createLaunchStore();
    const answer = deferred<unknown>();
    const { d, launched } = deps(undefined, () => answer.promise);
    const first = store.press(d);
    await vi.waitFor(() => expect(launched).toHaveLength(1));
    // The game ran and ended before the command answered: idle, yet no second launch.
    await store.poll(async () => state(true));
    await store.poll(async () => state(false));
    expect(store.launch().status).toBe("idle");
    await store.press(d);
    expect(launched).toHaveLength(1);
    answer.resolve("Minecraft launched!");
    await first;
    expect(store.launch().status).toBe("done");
  });

  it("ignores a poll sent before the launch answered", async () => {
    const store = createLaunchStore();
    const { d } = deps();
    const stale = deferred<PlayState>();
    const pending = store.poll(() => stale.promise);
    await store.press(d);
    expect(store.running()).toBe(true);
    stale.resolve(state(false, 0));
    await pending;
    expect(store.launch().status).toBe("done");
    expect(store.running()).toBe(true);
    // A poll sent after the answer counts again.
    await store.poll(async () => state(false, 9));
    expect(store.launch().status).toBe("idle");
    expect(store.playSeconds()).toBe(9);
  });

  it.each<[string, "idle" | "working" | "error" | "done", boolean, string]>([
    ["running turns working into done", "working", true, "done"],
    ["running turns an error into done", "error", true, "done"],
    ["not running ends done", "done", false, "idle"],
    ["not running keeps an error", "error", false, "error"],
    ["not running keeps working", "working", false, "working"],
  ])("poll: %s", async (_name, from, running, to) => {
    const store = createLaunchStore();
    if (from === "working") store.onLaunchStatus("x");
    if (from === "done") await store.poll(async () => state(true));
    if (from === "error") await store.press({ ...deps().d, hasActiveAccount: () => false });
    await store.poll(async () => state(running, 42));
    expect(store.launch().status).toBe(to);
    expect(store.running()).toBe(running);
    expect(store.playSeconds()).toBe(42);
  });

  it("a failed poll changes nothing and says so on the console", async () => {
    const store = createLaunchStore();
    await store.poll(async () => state(true, 7));
    await store.poll(() => Promise.reject("state file unreadable"));
    expect(console.error).toHaveBeenCalledWith("Poll error", "state file unreadable");
    expect([store.launch().status, store.running(), store.playSeconds()]).toEqual(["done", true, 7]);
  });

  it("keeps the ten newest log lines and empties them when the game exits", async () => {
    const store = createLaunchStore();
    await store.press(deps().d);
    for (let i = 1; i <= 11; i++) store.onGameLog(`line ${i}`);
    expect(store.logTail()).toEqual(Array.from({ length: 10 }, (_, i) => `line ${i + 2}`));
    store.onGameExited();
    expect([store.running(), store.logTail(), store.launch().status]).toEqual([false, [], "idle"]);
  });

  it("game exit keeps an error; every status event sets working", async () => {
    const store = createLaunchStore();
    await store.press({ ...deps().d, hasActiveAccount: () => false });
    store.onGameExited();
    expect(store.launch().status).toBe("error");
    store.onLaunchStatus("Downloading assets (42%)");
    expect([store.launch(), store.percent()]).toEqual([{ status: "working", message: "Downloading assets" }, 42]);
    store.onLaunchStatus("Extracting Java 21…");
    expect(store.percent()).toBeNull();
  });
});
