// What the Mods and Resource Packs tabs know while they are shown: the
// server's modpack list, the chosen pack, its description, the Modrinth
// details of its entries and the player's optional switches.
//
// Only the answer for the pack that is chosen now is used; an answer that
// arrives after the tab was left still stores the launch's list of enabled
// entries, as long as that pack is still the chosen one.

import { createSignal } from "solid-js";
import { createStore, reconcile } from "solid-js/store";
import { modrinthDetails, modrinthProjectId, type ModrinthDetails, type ModrinthDetailsSource } from "../../api/modrinth";
import { getModpackInfo, getModpackList, type ModInfo, type ModpackListEntry } from "../../api/server";
import { errorText } from "../../core/errorText";
import {
  enabledOptionalIds,
  modpackListFrom,
  preselectModpack,
  switchDisabled,
  type EntryKind,
} from "../../core/modpacks";
import type { Scope } from "../../core/scope";
import {
  readDisabledOptionalMods,
  readSelectedModpackId,
  writeDisabledOptionalMods,
  writeEnabledOptionalMods,
  writeSelectedModpackId,
} from "../../core/storage";

export function createPackContents(scope: Scope, kind: EntryKind, details: ModrinthDetailsSource = modrinthDetails) {
  const [modpacks, setModpacks] = createSignal<ModpackListEntry[]>([]);
  const [selectedId, setSelectedId] = createSignal("");
  const [items, setItems] = createSignal<ModInfo[]>([]);
  const [loading, setLoading] = createSignal(false);
  const [detailsById, setDetails] = createStore<Record<string, ModrinthDetails>>({});
  let disabled = readDisabledOptionalMods();
  const [enabled, setEnabled] = createSignal<ReadonlySet<string>>(new Set());
  let generation = 0;

  function storeEnabled(list: readonly ModInfo[], off: readonly string[]) {
    const ids = enabledOptionalIds(list, off);
    writeEnabledOptionalMods(ids);
    if (scope.alive) setEnabled(new Set(ids));
  }

  // Still the pack the launch will use: the tab's own choice while it is
  // shown; once left, the stored choice (or, with none stored, the one the
  // tab had preselected).
  function stillChosen(id: string): boolean {
    if (scope.alive) return selectedId() === id;
    const stored = readSelectedModpackId();
    return stored === null ? selectedId() === id : stored === id;
  }

  function lookUpDetails(list: readonly ModInfo[], gen: number) {
    const wanted = () => scope.alive && gen === generation;
    for (const m of list) {
      if (m.enabled !== true || m.type !== kind || m.source !== "modrinth") continue;
      if (typeof m.downloadUrl !== "string" || m.downloadUrl === "") continue;
      const projectId = modrinthProjectId(m.downloadUrl);
      if (projectId === null) continue;
      void details.get(projectId, wanted).then((d) => {
        if (d && wanted()) setDetails(m.id, d);
      });
    }
  }

  async function loadContents(id: string) {
    const gen = ++generation;
    setLoading(true);
    setItems([]);
    setDetails(reconcile({}));
    const current = () => gen === generation && stillChosen(id);
    try {
      const res = await getModpackInfo(id);
      if (!res.ok) throw new Error(`HTTP ${res.status}`);
      const answer: unknown = await res.json();
      const mods = answer !== null && typeof answer === "object" ? (answer as { mods?: unknown }).mods : undefined;
      if (Array.isArray(mods) && current()) {
        const list = mods.filter((m): m is ModInfo => m !== null && typeof m === "object");
        // A left tab's switches may be stale: another tab can have changed them since.
        storeEnabled(list, scope.alive ? disabled : readDisabledOptionalMods());
        if (scope.alive) {
          setItems(list);
          lookUpDetails(list, gen);
        }
      }
    } catch (e) {
      console.error("Failed to fetch mods for pack", id, errorText(e));
    } finally {
      if (scope.alive && gen === generation) setLoading(false);
    }
  }

  function choose(id: string) {
    writeSelectedModpackId(id);
    if (id === selectedId()) return;
    setSelectedId(id);
    void loadContents(id);
  }

  function toggle(id: string) {
    disabled = switchDisabled(disabled, id);
    writeDisabledOptionalMods(disabled);
    storeEnabled(items(), disabled);
  }

  async function loadList() {
    let list: ModpackListEntry[];
    try {
      const res = await getModpackList();
      list = modpackListFrom(await res.json());
    } catch (e) {
      console.error("Failed to load modpack list", errorText(e));
      return;
    }
    if (!scope.alive) return;
    setModpacks(list);
    const id = preselectModpack(list, readSelectedModpackId());
    if (id !== "") {
      setSelectedId(id);
      void loadContents(id);
    }
  }

  const ready = loadList();

  return {
    modpacks,
    selectedId,
    items,
    loading,
    details: detailsById,
    isOn: (id: string) => enabled().has(id),
    choose,
    toggle,
    /** Settles once the list was handled (for tests). */
    ready,
  };
}

export type PackContents = ReturnType<typeof createPackContents>;
