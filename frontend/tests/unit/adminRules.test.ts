import { describe, expect, it } from "vitest";
import type { AdminModpackEntry, ModInfo } from "../../src/api/server";
import {
  autoSelect,
  detailsOf,
  diffMark,
  fabricLoaderVersion,
  filterFiles,
  pinFile,
  shownPath,
} from "../../src/screens/admin/rules";

const pack = (id: string, extra: Partial<AdminModpackEntry> = {}): AdminModpackEntry => ({
  id,
  name: id,
  mcVersion: "1.20.1",
  loader: "fabric",
  version: "1",
  ...extra,
});

describe("list selection", () => {
  it.each<[string, AdminModpackEntry[], string | null, string | null]>([
    ["empty list selects nothing", [], null, null],
    ["the default pack wins over the first", [pack("a"), pack("b", { isDefault: true })], null, "b"],
    ["without a default the first", [pack("a"), pack("b")], null, "a"],
    ["a selection is kept even when it left the list", [pack("a")], "gone", "gone"],
  ])("%s", (_n, packs, selected, expected) => {
    expect(autoSelect(packs, selected)).toBe(expected);
  });
});

describe("details form", () => {
  it.each<[string, AdminModpackEntry, ReturnType<typeof detailsOf>]>([
    [
      "name stands in for a missing title; Java 21 for a missing version",
      pack("p", { name: "Base" }),
      { title: "Base", description: "", javaVersion: "21", isNew: false },
    ],
    [
      "an unknown Java version is kept to be sent back",
      pack("p", { title: "T", javaVersion: "8", description: "D", isNew: true }),
      { title: "T", description: "D", javaVersion: "8", isNew: true },
    ],
  ])("%s", (_n, entry, expected) => {
    expect(detailsOf(entry)).toEqual(expected);
  });
});

describe("import", () => {
  it.each<[string, unknown, string | null]>([
    ["named", { index: { dependencies: { minecraft: "1.20.1", "fabric-loader": "0.16.10" } } }, "0.16.10"],
    ["no fabric-loader", { index: { dependencies: { minecraft: "1.20.1" } } }, null],
    ["no dependencies", { index: {} }, null],
    ["no index", {}, null],
    ["null index", { index: null }, null],
    ["no parsed pack", null, null],
  ])("loader version: %s", (_n, parsed, expected) => {
    expect(fabricLoaderVersion(parsed)).toBe(expected);
  });

  it.each([
    ["added", "+"],
    ["removed", "\u2212"],
    ["updated", "~"],
    ["", "~"],
  ])("a %j entry is marked %s", (type, sign) => {
    expect(diffMark(type).sign).toBe(sign);
  });

  it("the pin file holds the version text alone", async () => {
    const f = pinFile("0.15a");
    expect(f.name).toBe("fabric_version_dependant.txt");
    expect(f.type).toBe("text/plain");
    expect(f.size).toBe(5);
    expect(await f.text()).toBe("0.15a");
  });
});

describe("installed files", () => {
  const file = (filename: string, targetPath: string): ModInfo => ({
    id: filename,
    filename,
    targetPath,
    source: "server",
    enabled: true,
    optional: false,
  });
  const files = [file("Sodium.jar", "mods"), file("Mini Map.jar", "mods"), file("faithful.zip", "")];

  it.each([
    ["case-blind", "SODIUM", ["Sodium.jar"]],
    ["blanks count", "i m", ["Mini Map.jar"]],
    ["looks at the file name, not the target path", "mods", []],
    ["empty keeps all", "", ["Sodium.jar", "Mini Map.jar", "faithful.zip"]],
  ])("filter %s", (_n, filter, expected) => {
    expect(filterFiles(files, filter).map((f) => f.filename)).toEqual(expected);
  });

  it("an empty target path shows the file name", () => {
    expect(files.map(shownPath)).toEqual(["mods", "mods", "faithful.zip"]);
  });
});
