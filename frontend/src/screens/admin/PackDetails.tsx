// The selected pack: its thumbnail and details to edit, its actions and its files.
import { Show } from "solid-js";
import { modpackThumbnailUrl } from "../../api/server";
import type { AdminPanelStore } from "./panelStore";
import JavaSelect from "./JavaSelect";
import PackFilesCards from "./PackFilesCards";
import { card, dangerButton, field, primaryButton, secondaryButton } from "./styles";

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
          background: props.on ? "var(--amber-500)" : "var(--zinc-800)",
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
          background: "var(--white)",
          transition: "left 0.2s",
        }}
      />
    </label>
  );
}

export default function PackDetails(props: { panel: AdminPanelStore }) {
  const panel = props.panel;
  let thumbInput!: HTMLInputElement;
  return (
    <div style={{ flex: "1", "overflow-y": "auto", "min-width": "0" }}>
      <Show
        when={panel.entry()}
        fallback={
          <div class="admin-empty" style={{ color: "var(--zinc-500)", "text-align": "center", "margin-top": "3rem" }}>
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
                  border: "2px dashed var(--zinc-800)",
                  background: "var(--zinc-950)",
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
                    <span style={{ color: "var(--zinc-600)", "font-size": "0.7rem", "text-align": "center" }}>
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
                  onChange={(e) => void panel.uploadThumbnail(e.currentTarget.files?.[0])}
                />
              </div>
              <div style={{ flex: "1", display: "flex", "flex-direction": "column", gap: "0.5rem", "min-width": "0" }}>
                <div style={{ display: "flex", gap: "0.5rem" }}>
                  <input
                    class="details-title"
                    style={field}
                    placeholder="Display title…"
                    value={panel.editTitle()}
                    onInput={(e) => panel.setEditTitle(e.currentTarget.value)}
                  />
                  <div style={{ width: "120px", "flex-shrink": "0" }}>
                    <JavaSelect class="details-java" value={panel.editJava()} onChange={panel.setEditJava} />
                  </div>
                </div>
                <textarea
                  class="details-description"
                  style={{ ...field, resize: "vertical", "min-height": "50px" }}
                  placeholder="Descripción corta del modpack..."
                  value={panel.editDescription()}
                  onInput={(e) => panel.setEditDescription(e.currentTarget.value)}
                />
                <div style={{ color: "var(--zinc-600)", "font-size": "0.78rem" }}>
                  {`${p().mcVersion ?? ""} · ${p().loader ?? ""} · v${p().version ?? ""}`}
                </div>
                <div
                  style={{
                    display: "flex",
                    "align-items": "center",
                    "justify-content": "space-between",
                    "border-top": "1px solid var(--zinc-800)",
                    "border-bottom": "1px solid var(--zinc-800)",
                    padding: "0.5rem 0",
                  }}
                >
                  <div style={{ display: "flex", "align-items": "center", gap: "0.5rem" }}>
                    <span style={{ color: "var(--zinc-100)", "font-size": "0.85rem", "font-weight": "500" }}>
                      Novedad
                    </span>
                    <NewSwitch on={panel.editNew()} onChange={panel.setEditNew} />
                  </div>
                  <div style={{ display: "flex", "align-items": "center", gap: "0.5rem" }}>
                    <button
                      class="details-save"
                      style={primaryButton}
                      disabled={panel.saving()}
                      onClick={() => void panel.save()}
                    >
                      {panel.saving() ? "Saving…" : "Save"}
                    </button>
                    <Show
                      when={p().isDefault !== true}
                      fallback={
                        <span class="default-mark" style={{ color: "var(--purple-500)", "font-size": "0.8rem" }}>
                          ✓ Default modpack
                        </span>
                      }
                    >
                      <button class="details-default" style={secondaryButton} onClick={() => void panel.makeDefault()}>
                        Set as Default
                      </button>
                    </Show>
                    <button class="details-delete" style={dangerButton} onClick={() => void panel.remove()}>
                      Delete Pack
                    </button>
                  </div>
                </div>
              </div>
            </div>
            <PackFilesCards pf={panel.pf} />
          </div>
        )}
      </Show>
    </div>
  );
}
