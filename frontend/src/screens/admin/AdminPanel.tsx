import { batch, createEffect, createSignal, For, on, onCleanup, onMount, Show } from "solid-js";
import { useNavigate } from "@solidjs/router";
import {
  adminCreateModpack,
  adminDeleteModpack,
  adminListModpacks,
  adminSetDefaultModpack,
  adminUpdateModpack,
  adminUploadThumbnail,
  modpackThumbnailUrl,
  type AdminModpackEntry,
} from "../../api/server";
import { confirm } from "../../api/dialog";
import AdsTab, { createAdSettings } from "./AdsTab";
import { createPackFiles } from "./packFiles";
import PackFilesCards from "./PackFilesCards";
import { autoSelect, DEFAULT_JAVA, detailsOf, JAVA_VERSIONS, packTitle } from "./rules";
import { attempt, objectField, SESSION_ENDED_TEXT, whenSessionEnds, withBusy } from "./run";
import { card, dangerButton, field, primaryButton, secondaryButton } from "./styles";

type Tab = "modpacks" | "ads";

export const DELETE_QUESTION = "Delete this modpack and all its mods?";
/** How long the ended session's notice shows before the sign-in screen. */
export const SESSION_NOTICE_MS = 2500;

// Drawn by the page, not the system theme, which would put the light text on a light box.
const selectField = { ...field, appearance: "none" } as const;

function JavaSelect(props: { value: string; onChange: (v: string) => void; class: string }) {
  return (
    <select
      class={props.class}
      style={selectField}
      value={props.value}
      onChange={(e) => props.onChange(e.currentTarget.value)}
    >
      <For each={JAVA_VERSIONS}>{(v) => <option value={v}>{`JDK ${v}`}</option>}</For>
    </select>
  );
}

function NewSwitch(props: { on: boolean; onChange: (on: boolean) => void }) {
  return (
    <label style={{ position: "relative", display: "inline-block", width: "40px", height: "22px", cursor: "pointer" }}>
      <input
        class="details-new"
        type="checkbox"
        checked={props.on}
        onChange={(e) => props.onChange(e.currentTarget.checked)}
        style={{ opacity: "0", width: "0", height: "0", position: "absolute" }}
      />
      <span
        style={{
          position: "absolute",
          inset: "0",
          "border-radius": "22px",
          background: props.on ? "#f59e0b" : "#27272a",
          transition: "background 0.2s",
        }}
      />
      <span
        style={{
          position: "absolute",
          width: "16px",
          height: "16px",
          bottom: "3px",
          left: props.on ? "21px" : "3px",
          "border-radius": "50%",
          background: "#fff",
          transition: "left 0.2s",
        }}
      />
    </label>
  );
}

export default function AdminPanel() {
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

  let thumbInput!: HTMLInputElement;

  return (
    // The title bar lies over the top 36 px; the header starts below it so its tabs can be clicked.
    <div
      data-screen="AdminPanel"
      style={{
        height: "100vh",
        "padding-top": "36px",
        display: "flex",
        "flex-direction": "column",
        background: "#09090b",
        overflow: "hidden",
      }}
    >
      <div
        style={{
          padding: "1rem 2rem",
          background: "#121214",
          "border-bottom": "1px solid #27272a",
          display: "flex",
          "align-items": "center",
          gap: "1rem",
        }}
      >
        <h2 style={{ color: "#fff", "font-size": "1.2rem", "margin-right": "2rem" }}>Panel de Control</h2>
        <button
          class="tab-modpacks"
          style={tab() === "modpacks" ? primaryButton : secondaryButton}
          onClick={() => enterTab("modpacks")}
        >
          Modpacks
        </button>
        <button class="tab-ads" style={tab() === "ads" ? primaryButton : secondaryButton} onClick={() => enterTab("ads")}>
          Anuncios
        </button>
        <button class="admin-back" style={{ ...secondaryButton, "margin-left": "auto" }} onClick={() => navigate("/")}>
          Volver al Launcher
        </button>
      </div>
      <Show when={sessionEnded()}>
        <div
          class="session-ended"
          role="alert"
          style={{
            padding: "0.6rem 2rem",
            background: "rgba(239, 68, 68, 0.15)",
            "border-bottom": "1px solid #ef4444",
            color: "#fca5a5",
            "font-size": "0.9rem",
            "font-weight": "600",
          }}
        >
          {SESSION_ENDED_TEXT}
        </div>
      </Show>

      <Show
        when={tab() === "modpacks"}
        fallback={
          <div style={{ flex: "1", overflow: "auto", display: "flex" }}>
            <AdsTab ad={ad} />
          </div>
        }
      >
        <div style={{ flex: "1", display: "flex", gap: "1rem", padding: "1rem", "min-height": "0" }}>
          <div
            style={{
              width: "220px",
              "flex-shrink": "0",
              display: "flex",
              "flex-direction": "column",
              gap: "0.5rem",
              "overflow-y": "auto",
            }}
          >
            <div style={{ display: "flex", "justify-content": "space-between", "align-items": "center" }}>
              <span style={{ color: "#f4f4f5", "font-weight": "bold", "font-size": "0.95rem" }}>Modpacks</span>
              <button class="pack-new" style={primaryButton} onClick={() => setFormOpen(true)}>
                + New
              </button>
            </div>
            <For each={packs()}>
              {(p) => (
                <div
                  class="pack-row"
                  data-pack-id={p.id}
                  onClick={() => {
                    setSelected(p.id);
                    pf.clearImport();
                  }}
                  style={{
                    "border-radius": "8px",
                    padding: "0.6rem 0.75rem",
                    cursor: "pointer",
                    display: "flex",
                    gap: "0.5rem",
                    "align-items": "center",
                    background: selected() === p.id ? "#27272a" : "#18181b",
                    border: selected() === p.id ? "1px solid #a855f7" : "1px solid #27272a",
                  }}
                >
                  <Show when={p.thumbnail}>
                    <img
                      src={modpackThumbnailUrl(p.id)}
                      alt=""
                      style={{
                        width: "32px",
                        height: "32px",
                        "border-radius": "4px",
                        "object-fit": "cover",
                        "flex-shrink": "0",
                      }}
                    />
                  </Show>
                  <div style={{ "min-width": "0" }}>
                    <div
                      class="pack-title"
                      style={{
                        color: "#f4f4f5",
                        "font-size": "0.85rem",
                        "font-weight": "600",
                        "white-space": "nowrap",
                        overflow: "hidden",
                        "text-overflow": "ellipsis",
                      }}
                    >
                      {packTitle(p)}
                    </div>
                    <div
                      style={{ color: "#71717a", "font-size": "0.72rem" }}
                    >{`JDK ${p.javaVersion ?? ""} · ${p.mcVersion ?? ""}`}</div>
                  </div>
                </div>
              )}
            </For>
            <Show when={formOpen()}>
              <div class="pack-form" style={{ ...card, display: "flex", "flex-direction": "column", gap: "0.5rem" }}>
                <input
                  class="new-title"
                  style={field}
                  placeholder="Pack title…"
                  value={newTitle()}
                  onInput={(e) => setNewTitle(e.currentTarget.value)}
                />
                <JavaSelect class="new-java" value={newJava()} onChange={setNewJava} />
                <div style={{ display: "flex", gap: "0.5rem" }}>
                  <button
                    class="pack-create"
                    style={{ ...primaryButton, flex: "1" }}
                    disabled={creating()}
                    onClick={() => void create()}
                  >
                    {creating() ? "Creating…" : "Create"}
                  </button>
                  <button class="pack-cancel" style={secondaryButton} onClick={() => setFormOpen(false)}>
                    Cancel
                  </button>
                </div>
              </div>
            </Show>
          </div>

          <div style={{ flex: "1", "overflow-y": "auto", "min-width": "0" }}>
            <Show
              when={entry()}
              fallback={
                <div class="admin-empty" style={{ color: "#71717a", "text-align": "center", "margin-top": "3rem" }}>
                  Select or create a modpack to get started.
                </div>
              }
            >
              {(p) => (
                <div style={{ display: "flex", "flex-direction": "column", gap: "1rem" }}>
                  <div class="admin-details" style={{ ...card, display: "flex", gap: "1rem" }}>
                    <div
                      class="thumb-picker"
                      onClick={() => thumbInput.click()}
                      style={{
                        width: "72px",
                        height: "72px",
                        "flex-shrink": "0",
                        "border-radius": "8px",
                        border: "2px dashed #27272a",
                        background: "#09090b",
                        display: "flex",
                        "flex-direction": "column",
                        "align-items": "center",
                        "justify-content": "center",
                        overflow: "hidden",
                        cursor: "pointer",
                      }}
                    >
                      <Show
                        when={p().thumbnail}
                        fallback={
                          <span style={{ color: "#52525b", "font-size": "0.7rem", "text-align": "center" }}>
                            Upload
                            <br />
                            thumbnail
                          </span>
                        }
                      >
                        <img
                          src={modpackThumbnailUrl(p().id)}
                          alt=""
                          style={{ width: "100%", height: "100%", "object-fit": "cover" }}
                        />
                      </Show>
                      <input
                        class="thumb-input"
                        ref={thumbInput}
                        type="file"
                        accept="image/*"
                        style={{ display: "none" }}
                        onClick={(e) => e.stopPropagation()}
                        onChange={(e) => void uploadThumbnail(e.currentTarget.files?.[0])}
                      />
                    </div>
                    <div
                      style={{ flex: "1", display: "flex", "flex-direction": "column", gap: "0.5rem", "min-width": "0" }}
                    >
                      <div style={{ display: "flex", gap: "0.5rem" }}>
                        <input
                          class="details-title"
                          style={field}
                          placeholder="Display title…"
                          value={editTitle()}
                          onInput={(e) => setEditTitle(e.currentTarget.value)}
                        />
                        <div style={{ width: "120px", "flex-shrink": "0" }}>
                          <JavaSelect class="details-java" value={editJava()} onChange={setEditJava} />
                        </div>
                      </div>
                      <textarea
                        class="details-description"
                        style={{ ...field, resize: "vertical", "min-height": "50px" }}
                        placeholder="Descripción corta del modpack..."
                        value={editDescription()}
                        onInput={(e) => setEditDescription(e.currentTarget.value)}
                      />
                      <div style={{ color: "#52525b", "font-size": "0.78rem" }}>
                        {`${p().mcVersion ?? ""} · ${p().loader ?? ""} · v${p().version ?? ""}`}
                      </div>
                      <div
                        style={{
                          display: "flex",
                          "align-items": "center",
                          "justify-content": "space-between",
                          "border-top": "1px solid #27272a",
                          "border-bottom": "1px solid #27272a",
                          padding: "0.5rem 0",
                        }}
                      >
                        <div style={{ display: "flex", "align-items": "center", gap: "0.5rem" }}>
                          <span style={{ color: "#f4f4f5", "font-size": "0.85rem", "font-weight": "500" }}>Novedad</span>
                          <NewSwitch on={editNew()} onChange={setEditNew} />
                        </div>
                        <div style={{ display: "flex", "align-items": "center", gap: "0.5rem" }}>
                          <button
                            class="details-save"
                            style={primaryButton}
                            disabled={saving()}
                            onClick={() => void save()}
                          >
                            {saving() ? "Saving…" : "Save"}
                          </button>
                          <Show
                            when={p().isDefault !== true}
                            fallback={
                              <span class="default-mark" style={{ color: "#a855f7", "font-size": "0.8rem" }}>
                                ✓ Default modpack
                              </span>
                            }
                          >
                            <button class="details-default" style={secondaryButton} onClick={() => void makeDefault()}>
                              Set as Default
                            </button>
                          </Show>
                          <button class="details-delete" style={dangerButton} onClick={() => void remove()}>
                            Delete Pack
                          </button>
                        </div>
                      </div>
                    </div>
                  </div>
                  <PackFilesCards pf={pf} />
                </div>
              )}
            </Show>
          </div>
        </div>
      </Show>
    </div>
  );
}
