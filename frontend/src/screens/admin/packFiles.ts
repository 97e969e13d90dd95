// State and operations of the selected pack's files and of the import.
import { batch, createSignal } from "solid-js";
import {
  adminApplyImport,
  adminDeleteModFile,
  adminGetModpack,
  adminImportMrpack,
  adminPatchModFile,
  adminUploadModFile,
  type ImportAnswer,
  type ModInfo,
} from "../../api/server";
import { alert } from "../../api/dialog";
import { fabricLoaderVersion, fileBase64, pinFile } from "./rules";
import { attempt, objectField, reportSessionEnd, withBusy } from "./run";

export const IMPORT_FAILED = "Error importing the .mrpack file. Check the console.";

export type Preview = NonNullable<ImportAnswer["preview"]>;
export type DiffEntry = ImportAnswer["diff"][number];

export function createPackFiles(selected: () => string | null) {
  const [files, setFiles] = createSignal<ModInfo[]>([]);
  const [loading, setLoading] = createSignal(false);
  const [filter, setFilter] = createSignal("");
  const [parsing, setParsing] = createSignal(false);
  const [diff, setDiff] = createSignal<DiffEntry[] | null>(null);
  const [preview, setPreview] = createSignal<Preview | null>(null);
  const [parsed, setParsed] = createSignal<unknown>(null);
  const [applying, setApplying] = createSignal(false);
  const [uploading, setUploading] = createSignal(false);

  // Loads overlap when the selection changes quickly: only the newest one
  // sets the list, and only while its pack is still the chosen one, so an
  // old pack's files never show under another pack.
  let loadSeq = 0;
  const load = async (packId: string) => {
    const seq = ++loadSeq;
    setLoading(true);
    await attempt("Failed to load the pack's files", async () => {
      const body: unknown = await (await adminGetModpack(packId)).json();
      if (seq !== loadSeq || selected() !== packId) return;
      const mods = objectField<unknown>(body, "mods");
      setFiles(Array.isArray(mods) ? (mods as ModInfo[]) : []);
    });
    if (seq === loadSeq) setLoading(false);
  };

  // An import answered after the import state was cleared (another pack
  // chosen, the pack deleted) belongs to no preview: its answer is dropped,
  // so "Apply Import" never lands one pack's import on another.
  let importSeq = 0;
  const clearImport = () =>
    batch(() => {
      importSeq++;
      setParsing(false);
      setDiff(null);
      setPreview(null);
      setParsed(null);
    });

  const importFile = async (file: File | undefined) => {
    const packId = selected();
    if (packId === null || !file) return;
    const seq = ++importSeq;
    const current = () => seq === importSeq && selected() === packId;
    setParsing(true);
    try {
      const content = await fileBase64(file);
      const body: unknown = await (await adminImportMrpack(file.name, content, packId)).json();
      if (!current()) return;
      const d = objectField<unknown>(body, "diff");
      batch(() => {
        setDiff(Array.isArray(d) ? (d as DiffEntry[]) : []);
        setPreview(objectField<Preview>(body, "preview") ?? null);
        setParsed(objectField<unknown>(body, "parsedData") ?? null);
      });
    } catch (e) {
      console.error("Failed to import the .mrpack file:", e);
      if (!reportSessionEnd(e) && current()) alert(IMPORT_FAILED);
    } finally {
      if (current()) setParsing(false);
    }
  };

  const apply = async () => {
    const packId = selected();
    const data = parsed();
    if (packId === null || data === null) return;
    const version = fabricLoaderVersion(data);
    const done = await withBusy(setApplying, "Failed to apply the import", async () => {
      await adminApplyImport(data, packId);
      if (version !== null) await adminUploadModFile(pinFile(version), packId);
    });
    // A failed apply keeps the preview, so it can be applied again; once
    // another pack is chosen, its own import state is not this apply's to clear.
    if (!done || selected() !== packId) return;
    clearImport();
    await load(packId);
  };

  const setSwitch = async (file: ModInfo, key: "enabled" | "optional", on: boolean, box: HTMLInputElement) => {
    const ok = await attempt(`Failed to switch ${key}`, async () => {
      await adminPatchModFile(file.id, key === "enabled" ? { enabled: on } : { optional: on });
      setFiles((list) => list.map((f) => (f.id === file.id ? { ...f, [key]: on } : f)));
    });
    // The box was already flipped by the click; without an answer it shows the old state again.
    if (!ok) box.checked = !on;
  };

  const remove = (file: ModInfo) =>
    attempt("Failed to remove the file", async () => {
      await adminDeleteModFile(file.id);
      setFiles((list) => list.filter((f) => f.id !== file.id));
    });

  const upload = async (chosen: FileList | File[] | null | undefined) => {
    const packId = selected();
    const batchFiles = chosen ? [...chosen] : [];
    if (packId === null || batchFiles.length === 0) return;
    let sent = 0;
    await withBusy(setUploading, "Failed to upload a file", async () => {
      for (const file of batchFiles) {
        await adminUploadModFile(file, packId);
        sent++;
      }
    });
    // A batch that failed before any file arrived leaves the list as it was.
    if (sent > 0) await load(packId);
  };

  return {
    files,
    loading,
    filter,
    setFilter,
    parsing,
    diff,
    preview,
    applying,
    uploading,
    load,
    clearImport,
    importFile,
    apply,
    setSwitch,
    remove,
    upload,
  };
}

export type PackFiles = ReturnType<typeof createPackFiles>;
