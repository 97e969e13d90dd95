// What a press of the play button sends to `launch_minecraft`: the optional
// entries of the chosen modpack and the stored settings over the launch
// defaults. Failures are thrown as the errors the error box shows.
import type { LaunchArgs } from "../../api/game";
import type { ModInfo } from "../../api/server";
import {
  readDisabledOptionalModsForLaunch,
  readEnabledOptionalMods,
  readLaunchSettings,
  readSelectedModpackId,
  writeEnabledOptionalMods,
} from "../../core/storage";

/** Enabled, optional and not switched off, in the server's order, mods and packs alike. */
export function selectOptionalMods(mods: readonly unknown[], disabled: ReadonlySet<string>): string[] {
  const ids: string[] = [];
  for (const m of mods) {
    if (m === null || typeof m !== "object") continue;
    const mod = m as Partial<ModInfo>;
    if (mod.enabled === true && mod.optional === true && !disabled.has(mod.id as string)) ids.push(mod.id as string);
  }
  return ids;
}

/**
 * The optional ids for the chosen pack. A description that answers with a
 * success and a `mods` value decides (and is stored); one with another
 * status or without `mods` gives none; when asking or reading fails, the
 * list stored by an earlier launch or the settings page stands in.
 */
async function optionalModsFor(id: string, fetchInfo: (id: string) => Promise<Response>): Promise<string[]> {
  try {
    const res = await fetchInfo(id);
    if (!res.ok) return [];
    const body = (await res.json()) as { mods?: unknown };
    const mods = body.mods;
    if (mods === undefined || mods === null) return [];
    if (!Array.isArray(mods)) throw new TypeError("mods is not a list");
    const ids = selectOptionalMods(mods, new Set(readDisabledOptionalModsForLaunch()));
    writeEnabledOptionalMods(ids);
    return ids;
  } catch {
    return readEnabledOptionalMods();
  }
}

export async function buildLaunchArgs(
  apiBase: string,
  fetchInfo: (id: string) => Promise<Response>,
): Promise<LaunchArgs> {
  // Read once: a pack chosen while the description loads must not get this pack's optional mods.
  const selectedModpackId = readSelectedModpackId();
  const enabledOptionalMods = selectedModpackId ? await optionalModsFor(selectedModpackId, fetchInfo) : [];
  return { apiBase, enabledOptionalMods, selectedModpackId, ...readLaunchSettings() };
}
