// State and operations of the operator panel: the tab, the pack list and
// the selected pack's details, the new-pack form and the session's end.
// Effects and cleanups belong to the owner that creates the store: the
// panel's component.
import { batch, createEffect, createSignal, on, onCleanup, onMount } from "solid-js";
import { useNavigate } from "@solidjs/router";
import {
  adminCreateModpack,
  adminDeleteModpack,
  adminListModpacks,
  adminSetDefaultModpack,
  adminUpdateModpack,
  adminUploadThumbnail,
  type AdminModpackEntry,
} from "../../api/server";
import { confirm } from "../../api/dialog";
import { createAdSettings } from "./adSettings";
import { createPackFiles } from "./packFiles";
import { autoSelect, DEFAULT_JAVA, detailsOf } from "./rules";
import { attempt, objectField, whenSessionEnds, withBusy } from "./run";

export type Tab = "modpacks" | "ads";

export const DELETE_QUESTION = "Delete this modpack and all its mods?";
/** How long the ended session's notice shows before the sign-in screen. */
export const SESSION_NOTICE_MS = 2500;

export function createAdminPanel() {
  const navigate = useNavigate();
  const [tab, setTab] = createSignal<Tab>("modpacks");
  const [packs, setPacks] = createSignal<AdminModpackEntry[]>([]);
  const [selected, setSelected] = createSignal<string | null>(null);
  const [editTitle, setEditTitle] = createSignal("");
  const [editDescription, setEditDescription] = createSignal("");
  const [editJava, setEditJava] = createSignal(DEFAULT_JAVA);
  const [editNew, setEditNew] = createSignal(false);
  const [saving, setSaving] = createSignal(false);
  const [formOpen, setFormOpen] = createSignal(false);
  const [newTitle, setNewTitle] = createSignal("");
  const [newJava, setNewJava] = createSignal(DEFAULT_JAVA);
  const [creating, setCreating] = createSignal(false);
  const [sessionEnded, setSessionEnded] = createSignal(false);
  const pf = createPackFiles(selected);
  const ad = createAdSettings();

  // A refused session is said in the panel, then the operator signs in again.
  let toSignIn: number | undefined;
  onCleanup(
    whenSessionEnds(() => {
      if (sessionEnded()) return;
      setSessionEnded(true);
      toSignIn = window.setTimeout(() => navigate("/login"), SESSION_NOTICE_MS);
    }),
  );
  onCleanup(() => window.clearTimeout(toSignIn));

  const entry = () => packs().find((p) => p.id === selected()) ?? null;

  const loadList = () =>
    attempt("Failed to load the modpack list", async () => {
      const list = objectField<unknown>(await (await adminListModpacks()).json(), "modpacks");
      const next = Array.isArray(list) ? (list as AdminModpackEntry[]) : [];
      batch(() => {
        setPacks(next);
        setSelected(autoSelect(next, selected()));
      });
    });

  createEffect(
    on([selected, tab, packs], ([id, shown]) => {
      if (id === null || shown !== "modpacks") return;
      void pf.load(id);
      const p = packs().find((x) => x.id === id);
      if (!p) return;
      const d = detailsOf(p);
      batch(() => {
        setEditTitle(d.title);
        setEditDescription(d.description);
        setEditJava(d.javaVersion);
        setEditNew(d.isNew);
      });
    }),
  );

  const enterTab = (next: Tab) => {
    if (next === tab()) return;
    setTab(next);
    if (next === "modpacks") void loadList();
  };

  onMount(() => void loadList());

  const select = (id: string) => {
    setSelected(id);
    pf.clearImport();
  };

  const backToLauncher = () => navigate("/");

  const create = async () => {
    if (newTitle().trim() === "") return;
    const done = await withBusy(setCreating, "Failed to create the modpack", async () => {
      await adminCreateModpack(newTitle(), newJava());
    });
    if (!done) return;
    batch(() => {
      setNewTitle("");
      setFormOpen(false);
    });
    await loadList();
  };

  const save = async () => {
    const id = selected();
    if (id === null) return;
    const done = await withBusy(setSaving, "Failed to save the modpack", async () => {
      await adminUpdateModpack(id, {
        title: editTitle(),
        description: editDescription(),
        javaVersion: editJava(),
        isNew: editNew(),
      });
    });
    if (done) await loadList();
  };

  const makeDefault = async () => {
    const id = selected();
    if (id === null) return;
    if (await attempt("Failed to set the default modpack", async () => void (await adminSetDefaultModpack(id)))) {
      await loadList();
    }
  };

  const remove = async () => {
    const id = selected();
    if (id === null) return;
    let sure = false;
    try {
      sure = await confirm(DELETE_QUESTION);
    } catch (e) {
      console.error("Failed to ask for the deletion:", e);
    }
    if (!sure) return;
    if (!(await attempt("Failed to delete the modpack", async () => void (await adminDeleteModpack(id))))) return;
    batch(() => {
      setSelected(null);
      pf.clearImport();
    });
    await loadList();
  };

  const uploadThumbnail = async (file: File | undefined) => {
    const id = selected();
    if (id === null || !file) return;
    if (await attempt("Failed to upload the thumbnail", async () => void (await adminUploadThumbnail(id, file)))) {
      await loadList();
    }
  };

  return {
    pf,
    ad,
    tab,
    enterTab,
    backToLauncher,
    sessionEnded,
    packs,
    selected,
    select,
    entry,
    loadList,
    editTitle,
    setEditTitle,
    editDescription,
    setEditDescription,
    editJava,
    setEditJava,
    editNew,
    setEditNew,
    saving,
    save,
    makeDefault,
    remove,
    uploadThumbnail,
    formOpen,
    setFormOpen,
    newTitle,
    setNewTitle,
    newJava,
    setNewJava,
    creating,
    create,
  };
}

export type AdminPanelStore = ReturnType<typeof createAdminPanel>;
