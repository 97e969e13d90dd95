// The selector's cape list and which cape it shows as chosen.
import type { AccountInfo, Cape } from "../../api/accounts";
import { fileNameOf } from "../../core/textures";

/** The first entry of every list: wearing no cape. */
export const NO_CAPE: Cape = { id: "none", alias: "Sin Capa", url: "" };

/** The no-cape entry, then the account's capes, each address on https. */
export function capeListOf(account: Pick<AccountInfo, "capes">): Cape[] {
  const own = Array.isArray(account.capes) ? account.capes : [];
  return [NO_CAPE, ...own.map((c) => ({ ...c, url: String(c.url ?? "").replace("http://", "https://") }))];
}

/**
 * The chosen cape's address: the cape whose id is the account's active cape,
 * or, only when the account names none, the one whose file name is the
 * cape the profile mirror reports. The last match wins; none gives "".
 */
export function chosenCapeUrl(
  list: readonly Cape[],
  activeCapeId: string | null | undefined,
  mirrorCapeName: string,
): string {
  let chosen = "";
  for (const cape of list.slice(1)) {
    const matches = activeCapeId
      ? cape.id === activeCapeId
      : mirrorCapeName !== "" && fileNameOf(cape.url) === mirrorCapeName;
    if (matches) chosen = cape.url;
  }
  return chosen;
}

/** What the profile mirror's answer tells: the slim model and the worn cape's file name. */
export function readMirrorAnswer(body: unknown): { slim: boolean; capeName: string } {
  const textures = (body as { textures?: { slim?: unknown; cape?: { url?: unknown } } } | null)?.textures;
  const capeUrl = textures?.cape?.url;
  return { slim: textures?.slim === true, capeName: typeof capeUrl === "string" ? fileNameOf(capeUrl) : "" };
}
