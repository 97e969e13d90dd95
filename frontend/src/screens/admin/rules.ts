// Pure rules of the operator panel: what the list selects, what the details
// form shows, what the import names, what the file filter keeps.
import type { AdminModpackEntry, ModInfo } from "../../api/server";

export const JAVA_VERSIONS = ["17", "21", "25"] as const;
export const DEFAULT_JAVA = "21";

export interface DetailsForm {
  title: string;
  description: string;
  javaVersion: string;
  isNew: boolean;
}

/** With nothing selected: the first default pack, else the first pack, else none. */
export function autoSelect(packs: readonly AdminModpackEntry[], selected: string | null): string | null {
  if (selected !== null || packs.length === 0) return selected;
  return (packs.find((p) => p.isDefault === true) ?? packs[0]).id;
}

export const packTitle = (p: AdminModpackEntry): string => p.title || p.name || "";

export function detailsOf(p: AdminModpackEntry): DetailsForm {
  return {
    title: packTitle(p),
    description: p.description || "",
    javaVersion: p.javaVersion || DEFAULT_JAVA,
    isNew: p.isNew === true,
  };
}

/** The Fabric loader version an import names, or null when any step is missing. */
export function fabricLoaderVersion(parsed: unknown): string | null {
  const index = (parsed as { index?: unknown } | null)?.index;
  const deps = (index as { dependencies?: unknown } | null | undefined)?.dependencies;
  const version = (deps as Record<string, unknown> | null | undefined)?.["fabric-loader"];
  return typeof version === "string" && version !== "" ? version : null;
}

export interface DiffMark {
  sign: string;
  color: string;
}

export function diffMark(type: string): DiffMark {
  if (type === "added") return { sign: "+", color: "var(--green-400)" };
  if (type === "removed") return { sign: "\u2212", color: "var(--red-400)" };
  return { sign: "~", color: "var(--amber-400)" };
}

/** Case-blind match on the file name only, blanks included. */
export function filterFiles(files: readonly ModInfo[], filter: string): ModInfo[] {
  const wanted = filter.toLowerCase();
  return files.filter((f) =>
    String(f.filename ?? "")
      .toLowerCase()
      .includes(wanted),
  );
}

/** What the first column shows: the target path, or the file name when it is empty. */
export const shownPath = (f: ModInfo): string => f.targetPath || f.filename;

/** The file's Base64 form: the part of its data address after the first comma. */
export function fileBase64(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result ?? "");
      const comma = url.indexOf(",");
      resolve(comma < 0 ? "" : url.slice(comma + 1));
    };
    reader.onerror = () => reject(reader.error ?? new Error("The file could not be read"));
    reader.readAsDataURL(file);
  });
}

export const PIN_FILE_NAME = "fabric_version_dependant.txt";

/** The loader pin: the version text alone, without a line end. */
export const pinFile = (version: string): File => new File([version], PIN_FILE_NAME, { type: "text/plain" });
