import { beforeEach, describe, expect, it, vi } from "vitest";
import { createModrinthDetailsSource } from "../../src/api/modrinth";
import { API_BASE, MODRINTH_API_URL } from "../../src/config";
import type { ModInfo } from "../../src/api/server";
import { createScope, type Scope } from "../../src/core/scope";
import { KEYS } from "../../src/core/storage";
import { createPackContents } from "../../src/screens/settings/packContents";
import { installStorage, installWindow, type MemoryStorage } from "./fakes";
import { deferred, installFetch, json, settle, type FetchLog } from "./fakeFetch";

const API = API_BASE;
const MODRINTH = MODRINTH_API_URL;

let storage: MemoryStorage;
let scope: Scope;
beforeEach(() => {
  vi.unstubAllGlobals();
  storage = installStorage();
  installWindow();
  scope = createScope();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

const mod = (id: string, fields: Partial<ModInfo> = {}): ModInfo => ({
  id,
  filename: `${id}.jar`,
  targetPath: "mods",
  source: "server",
  enabled: true,
  optional: true,
  type: "mod",
  ...fields,
});

const LIST = {
  modpacks: [
    { id: "a", name: "A", isDefault: true },
    { id: "b", name: "B" },
  ],
};

/** The world of one test: the list, and each pack's description answered now or when the test says. */
function world(descriptions: Record<string, Promise<Response> | (() => Response)>, list: unknown = LIST) {
  return installFetch((url) => {
    if (url === `${API}/api/modpack/list`) return json(list);
    const info = url.startsWith(`${API}/api/modpack/info?id=`);
    if (info) {
      const answer = descriptions[decodeURIComponent(url.split("id=")[1])];
      if (answer) return typeof answer === "function" ? answer() : answer;
    }
    if (url.startsWith(MODRINTH)) return json({ title: "T" });
    return json({}, 404);
  });
}

const open = (kind: "mod" | "resourcepack" = "mod") => createPackContents(scope, kind, createModrinthDetailsSource());
const storedList = (key: string) => JSON.parse(storage.getItem(key) ?? "null");
const infoUrls = (log: FetchLog) => log.urls.filter((u) => u.includes("/api/modpack/info"));

describe("choosing a pack", () => {
  it("preselects without storing; a click stores, and a click on the chosen card asks nothing", async () => {
    const log = world({ a: () => json({ mods: [] }), b: () => json({ mods: [] }) });
    const pack = open();
    await pack.ready;
    await settle();
    expect(pack.selectedId()).toBe("a");
    expect(storage.getItem(KEYS.selectedModpackId)).toBeNull();
    pack.choose("a");
    await settle();
    expect(storage.getItem(KEYS.selectedModpackId)).toBe("a");
    expect(infoUrls(log)).toHaveLength(1);
  });

  it("asks for a stored pack the list lacks, with its id percent-encoded", async () => {
    storage.setItem(KEYS.selectedModpackId, "old pack&x=1");
    const log = world({ "old pack&x=1": () => json({ mods: [mod("m1")] }) });
    const pack = open();
    await settle();
    expect(infoUrls(log)).toEqual([`${API}/api/modpack/info?id=old%20pack%26x%3D1`]);
    expect(pack.items().map((m) => m.id)).toEqual(["m1"]);
  });

  it("asks for no description when the list fails, not even a stored one", async () => {
    storage.setItem(KEYS.selectedModpackId, "a");
    const log = installFetch(() => new Response("<html>", { status: 502 }));
    const pack = open();
    await settle();
    expect(pack.modpacks()).toEqual([]);
    expect(pack.selectedId()).toBe("");
    expect(infoUrls(log)).toEqual([]);
  });
});

describe("the launch's list of enabled entries", () => {
  it("is kept when the description fails or holds no list", async () => {
    storage.setItem(KEYS.enabledOptionalMods, '["earlier"]');
    world({ a: () => json({ error: "x" }, 500), b: () => json({ modpack: null }) });
    const pack = open();
    await settle();
    expect(pack.loading()).toBe(false);
    pack.choose("b");
    await settle();
    expect(pack.loading()).toBe(false);
    expect(storage.getItem(KEYS.enabledOptionalMods)).toBe('["earlier"]');
  });

  it("follows switches across packs that share an id", async () => {
    storage.setItem(KEYS.disabledOptionalMods, '["elsewhere"]');
    world({
      a: () => json({ mods: [mod("shared"), mod("only-a"), mod("rp", { type: "resourcepack" })] }),
      b: () => json({ mods: [mod("shared"), mod("only-b")] }),
    });
    const pack = open();
    await settle();
    expect(storedList(KEYS.enabledOptionalMods)).toEqual(["shared", "only-a", "rp"]);
    pack.toggle("shared");
    expect(storedList(KEYS.disabledOptionalMods)).toEqual(["elsewhere", "shared"]);
    expect(storedList(KEYS.enabledOptionalMods)).toEqual(["only-a", "rp"]);
    expect(pack.isOn("shared")).toBe(false);

    // The other tab, opened afresh on the other pack, reads the same switches.
    scope.dispose();
    scope = createScope();
    storage.setItem(KEYS.selectedModpackId, "b");
    const other = open("resourcepack");
    await settle();
    expect(other.isOn("shared")).toBe(false);
    expect(storedList(KEYS.enabledOptionalMods)).toEqual(["only-b"]);
    other.toggle("shared");
    expect(storedList(KEYS.disabledOptionalMods)).toEqual(["elsewhere"]);
    expect(storedList(KEYS.enabledOptionalMods)).toEqual(["shared", "only-b"]);
  });
});

describe("two descriptions racing", () => {
  it("uses only the answer of the pack chosen now, whichever arrives first", async () => {
    for (const lateFirst of [true, false]) {
      scope = createScope();
      storage.clear();
      const late = deferred<Response>();
      const now = deferred<Response>();
      world({ a: late.promise, b: now.promise });
      const pack = open();
      await settle();
      pack.choose("b");
      const answerA = () => late.resolve(json({ mods: [mod("from-a")] }));
      const answerB = () => now.resolve(json({ mods: [mod("from-b")] }));
      if (lateFirst) answerA();
      else answerB();
      await settle();
      expect(pack.loading()).toBe(!lateFirst ? false : true);
      if (lateFirst) answerB();
      else answerA();
      await settle();
      expect(pack.items().map((m) => m.id)).toEqual(["from-b"]);
      expect(storedList(KEYS.enabledOptionalMods)).toEqual(["from-b"]);
      expect(pack.loading()).toBe(false);
      scope.dispose();
    }
  });
});

describe("a tab left while its description is asked for", () => {
  it("stores the late answer's list with the switches as stored now, and asks Modrinth nothing", async () => {
    const late = deferred<Response>();
    const log = world({ a: late.promise });
    const pack = open();
    await settle();
    scope.dispose();
    storage.setItem(KEYS.disabledOptionalMods, '["m2"]');
    late.resolve(
      json({
        mods: [
          mod("m1"),
          mod("m2"),
          mod("m3", { source: "modrinth", downloadUrl: "https://cdn/data/P/versions/1/x.jar" }),
        ],
      }),
    );
    await settle();
    expect(storedList(KEYS.enabledOptionalMods)).toEqual(["m1", "m3"]);
    expect(pack.items()).toEqual([]);
    expect(log.urls.filter((u) => u.startsWith(MODRINTH))).toEqual([]);
  });

  it("drops the late answer when another pack was chosen since", async () => {
    const late = deferred<Response>();
    world({ a: late.promise });
    open();
    await settle();
    scope.dispose();
    storage.setItem(KEYS.selectedModpackId, "b");
    storage.setItem(KEYS.enabledOptionalMods, '["of-b"]');
    late.resolve(json({ mods: [mod("m1")] }));
    await settle();
    expect(storedList(KEYS.enabledOptionalMods)).toEqual(["of-b"]);
  });
});

describe("Modrinth lookups", () => {
  it("ask only for entries the tab shows whose address names a project", async () => {
    const cdn = (p: string) => `https://cdn.modrinth.com/data/${p}/versions/1.0/f.jar`;
    const log = world({
      a: () =>
        json({
          mods: [
            mod("good", { source: "modrinth", downloadUrl: cdn("GOOD") }),
            mod("shapeless", { source: "modrinth", downloadUrl: "https://cdn.modrinth.com/files/f.jar" }),
            mod("no-url", { source: "modrinth", downloadUrl: null }),
            mod("server", { source: "server", downloadUrl: cdn("SERVER") }),
            mod("pack", { source: "modrinth", type: "resourcepack", downloadUrl: cdn("RP") }),
            mod("off", { source: "modrinth", enabled: false, downloadUrl: cdn("OFF") }),
          ],
        }),
    });
    const pack = open("mod");
    await settle();
    expect(log.urls.filter((u) => u.startsWith(MODRINTH))).toEqual([`${MODRINTH}/v2/project/GOOD`]);
    expect(pack.details.good?.title).toBe("T");
    expect(pack.details.shapeless).toBeUndefined();
  });
});
