import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";

// Screens and components reach the core and the web through src/api/ only,
// so each command and each request has one typed wrapper and one place to change.
const SRC = join(__dirname, "../../src");
const ALLOWED = ["api", "core"];

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx|js|jsx)$/.test(entry.name) ? [path] : [];
  });
}

// Static imports and re-exports, side-effect imports and dynamic import().
const BRIDGE_IMPORT = /(?:\bfrom\s*|\bimport\s*\(?\s*)["'][^"']*\bcore\/bridge(?:\.[jt]s)?["']/;

function importsBridge(text: string): boolean {
  return BRIDGE_IMPORT.test(text);
}

// A call of fetch itself, also as a property (window.fetch); fetchAdLink( is not one.
const FETCH_CALL = /(?<![\w$])fetch\s*\(/;

describe("who imports the bridge", () => {
  it.each([
    ['import { invoke } from "../core/bridge";', true],
    ["import type { InjectedCore } from '../../core/bridge';", true],
    ['export { invoke } from "../core/bridge";', true],
    ['import "../core/bridge";', true],
    ['const b = await import("../core/bridge");', true],
    ['import { errorText } from "../core/errorText";', false],
    ['import { alert } from "../api/dialog";', false],
  ])("%s is seen as a bridge import: %s", (text, expected) => {
    expect(importsBridge(text)).toBe(expected);
  });

  it("only src/api/ and src/core/ import it", () => {
    const files = sourceFiles(SRC).filter((path) => !ALLOWED.includes(relative(SRC, path).split(/[\\/]/)[0]));
    expect(files.length).toBeGreaterThan(10);
    const offenders = files.filter((path) => importsBridge(readFileSync(path, "utf8"))).map((p) => relative(SRC, p));
    expect(offenders).toEqual([]);
  });
});

describe("who calls fetch", () => {
  it.each([
    ["await fetch(url, init)", true],
    ["return window.fetch (url)", true],
    ["await fetchAdLink(apiUrl('/ad/link'))", false],
    ["prefetch(url)", false],
    ['console.error("Failed to fetch mods");', false],
  ])("%s is seen as a request: %s", (text, expected) => {
    expect(FETCH_CALL.test(text)).toBe(expected);
  });

  it("only src/api/ does", () => {
    const files = sourceFiles(SRC).filter((path) => relative(SRC, path).split(/[\\/]/)[0] !== "api");
    const offenders = files.filter((path) => FETCH_CALL.test(readFileSync(path, "utf8"))).map((p) => relative(SRC, p));
    expect(offenders).toEqual([]);
  });
});
