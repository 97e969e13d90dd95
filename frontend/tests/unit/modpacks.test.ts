import { describe, expect, it } from "vitest";
import type { ModInfo, ModpackListEntry } from "../../src/api/server";
import {
  enabledOptionalIds,
  entriesOfKind,
  hasThumbnail,
  isNewModpack,
  modpackListFrom,
  preselectModpack,
  switchDisabled,
} from "../../src/core/modpacks";

const pack = (id: string, extra: Partial<ModpackListEntry> = {}): ModpackListEntry => ({ id, name: id, ...extra });

describe("preselection", () => {
  const withDefault = [pack("a"), pack("b", { isDefault: true }), pack("c", { isDefault: true })];
  it.each<[string, ModpackListEntry[], string | null, string]>([
    ["the stored choice", withDefault, "c", "c"],
    ["a stored choice the list lacks", withDefault, "gone", "gone"],
    ["a stored empty text", withDefault, "", ""],
    ["the first default", withDefault, null, "b"],
    ["the first entry without a default", [pack("a"), pack("b", { isDefault: false })], null, "a"],
    ["nothing from an empty list", [], null, ""],
  ])("takes %s", (_name, list, stored, expected) => {
    expect(preselectModpack(list, stored)).toBe(expected);
  });
});

describe("new mark", () => {
  it.each<[Partial<ModpackListEntry>, boolean, boolean]>([
    // fields, settings page, wizard
    [{ isNew: true }, true, true],
    [{ isNew: false, isnew: true }, false, false],
    [{ isnew: true }, true, false],
    [{ isNew: null as unknown as boolean, isnew: true }, true, false],
    [{ isNew: "true" as unknown as boolean }, false, false],
    [{}, false, false],
  ])("%j is new: settings %s, wizard %s", (fields, settings, wizard) => {
    expect(isNewModpack(pack("p", fields))).toBe(settings);
    expect(isNewModpack(pack("p", fields), false)).toBe(wizard);
  });
});

it.each<[unknown, boolean]>([
  [undefined, false],
  [null, false],
  [false, false],
  [0, false],
  ["", false],
  ["thumb.png", true],
  [true, true],
])("thumbnail %j shows the server's picture: %s", (thumbnail, shown) => {
  expect(hasThumbnail(pack("p", { thumbnail: thumbnail as string }))).toBe(shown);
});

describe("modpack list answer", () => {
  it("counts a missing list as empty and fails on one that is not a list", () => {
    expect(modpackListFrom({})).toEqual([]);
    expect(() => modpackListFrom({ modpacks: "x" })).toThrow();
    expect(() => modpackListFrom("<html>")).toThrow();
  });
});

const entry = (id: string, fields: Partial<ModInfo>): ModInfo => ({
  id,
  filename: `${id}.jar`,
  targetPath: "mods",
  source: "server",
  enabled: true,
  optional: false,
  ...fields,
});

describe("optional entries", () => {
  const items = [
    entry("req", { type: "mod" }),
    entry("opt-mod", { type: "mod", optional: true }),
    entry("off-mod", { type: "mod", optional: true, enabled: false }),
    entry("opt-rp", { type: "resourcepack", optional: true }),
    entry("opt-shader", { type: "shaderpack", optional: true }),
    entry("opt-untyped", { optional: true }),
    entry("req-rp", { type: "resourcepack" }),
  ];

  it("sends every enabled optional entry of any kind, in the description's order", () => {
    expect(enabledOptionalIds(items, [])).toEqual(["opt-mod", "opt-rp", "opt-shader", "opt-untyped"]);
    expect(enabledOptionalIds(items, ["opt-rp", "opt-shader", "elsewhere"])).toEqual(["opt-mod", "opt-untyped"]);
  });

  it("lists on each tab only the enabled entries of its kind", () => {
    const ids = (list: ModInfo[]) => list.map((m) => m.id);
    const mods = entriesOfKind(items, "mod");
    const packs = entriesOfKind(items, "resourcepack");
    expect([ids(mods.optional), ids(mods.required)]).toEqual([["opt-mod"], ["req"]]);
    expect([ids(packs.optional), ids(packs.required)]).toEqual([["opt-rp"], ["req-rp"]]);
  });

  it("keeps switches of other packs and the order ids were switched off in", () => {
    let off = ["other-pack-mod"];
    off = switchDisabled(off, "b");
    off = switchDisabled(off, "a");
    expect(off).toEqual(["other-pack-mod", "b", "a"]);
    off = switchDisabled(off, "b");
    expect(off).toEqual(["other-pack-mod", "a"]);
  });
});
