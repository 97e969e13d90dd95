// The sidebar: the server's packs, one row each, and the new-pack form.
import { For, Show } from "solid-js";
import { modpackThumbnailUrl } from "../../api/server";
import type { AdminPanelStore } from "./panelStore";
import PackForm from "./PackForm";
import { packTitle } from "./rules";
import { primaryButton } from "./styles";

export default function PackList(props: { panel: AdminPanelStore }) {
  const panel = props.panel;
  return (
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
        <span style={{ color: "var(--zinc-100)", "font-weight": "bold", "font-size": "0.95rem" }}>Modpacks</span>
        <button class="pack-new" style={primaryButton} onClick={() => panel.setFormOpen(true)}>
          + New
        </button>
      </div>
      <For each={panel.packs()}>
        {(p) => (
          <div
            class="pack-row"
            data-pack-id={p.id}
            onClick={() => panel.select(p.id)}
            style={{
              "border-radius": "8px",
              padding: "0.6rem 0.75rem",
              cursor: "pointer",
              display: "flex",
              gap: "0.5rem",
              "align-items": "center",
              background: panel.selected() === p.id ? "var(--zinc-800)" : "var(--zinc-900)",
              border: panel.selected() === p.id ? "1px solid var(--purple-500)" : "1px solid var(--zinc-800)",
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
                  color: "var(--zinc-100)",
                  "font-size": "0.85rem",
                  "font-weight": "600",
                  "white-space": "nowrap",
                  overflow: "hidden",
                  "text-overflow": "ellipsis",
                }}
              >
                {packTitle(p)}
              </div>
              <div style={{ color: "var(--zinc-500)", "font-size": "0.72rem" }}>{`JDK ${p.javaVersion ?? ""} · ${
                p.mcVersion ?? ""
              }`}</div>
            </div>
          </div>
        )}
      </For>
      <Show when={panel.formOpen()}>
        <PackForm panel={panel} />
      </Show>
    </div>
  );
}
