// Rules for the server's modpack list and a modpack's entries, shared by the
// settings page and the first-run wizard: which pack is chosen, how a card
// reads, which optional entries are on.

import type { ModInfo, ModpackListEntry } from "../api/server";

/** `title`, else `name`. */
export function modpackName(entry: ModpackListEntry): string {
  return entry.title ?? entry.name ?? "";
}

/** A card shows the server's thumbnail only when `thumbnail` is set to something. */
export function hasThumbnail(entry: ModpackListEntry): boolean {
  const t: unknown = entry.thumbnail;
  return t !== undefined && t !== null && t !== false && t !== 0 && t !== "";
}

/**
 * The new mark. The settings page also takes the older spelling `isnew`,
 * but only when `isNew` itself is absent; the wizard reads `isNew` alone.
 */
export function isNewModpack(entry: ModpackListEntry, acceptOlderSpelling = true): boolean {
  if (entry.isNew !== undefined && entry.isNew !== null) return entry.isNew === true;
  return acceptOlderSpelling && entry.isnew === true;
}

/**
 * The pack chosen when a list arrives: the stored choice when there is one
 * (even one the list lacks), else the first default, else the first entry,
 * else none (empty text). The wizard passes no stored choice.
 */
export function preselectModpack(list: readonly ModpackListEntry[], stored: string | null): string {
  if (stored !== null) return stored;
  return (list.find((e) => e.isDefault === true) ?? list[0])?.id ?? "";
}

/** The modpack list out of the list answer's JSON (a missing list is empty). */
export function modpackListFrom(answer: unknown): ModpackListEntry[] {
  if (answer === null || typeof answer !== "object") throw new TypeError("modpack list answer is not an object");
  const list = (answer as { modpacks?: unknown }).modpacks;
  if (list === undefined || list === null) return [];
  if (!Array.isArray(list)) throw new TypeError("modpacks is not a list");
  return list.filter((e): e is ModpackListEntry => e !== null && typeof e === "object" && typeof e.id === "string");
}

// ---- a modpack's entries ----

export type EntryKind = "mod" | "resourcepack";

export const isOptional = (m: ModInfo) => m.enabled === true && m.optional === true;

/** The entries one tab lists: enabled ones of its kind, split, in the description's order. */
export function entriesOfKind(items: readonly ModInfo[], kind: EntryKind): { optional: ModInfo[]; required: ModInfo[] } {
  const shown = items.filter((m) => m.enabled === true && m.type === kind);
  return { optional: shown.filter((m) => m.optional === true), required: shown.filter((m) => m.optional !== true) };
}

/**
 * What the launch sends: every enabled optional entry of any kind, in the
 * description's order, unless the player switched it off.
 */
export function enabledOptionalIds(items: readonly ModInfo[], disabled: readonly string[]): string[] {
  const off = new Set(disabled);
  return items.filter((m) => isOptional(m) && !off.has(m.id)).map((m) => m.id);
}

/** Switches one id: removed when present, else appended. Keeps the order. */
export function switchDisabled(disabled: readonly string[], id: string): string[] {
  return disabled.includes(id) ? disabled.filter((d) => d !== id) : [...disabled, id];
}

/** The name an entry shows without Modrinth details. */
export function entryName(m: ModInfo & { name?: string | null }): string {
  return typeof m.name === "string" && m.name !== "" ? m.name : (m.filename ?? "");
}
