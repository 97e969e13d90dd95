// The new-pack form under the pack list: a title and a Java version.
import type { AdminPanelStore } from "./panelStore";
import JavaSelect from "./JavaSelect";
import { card, field, primaryButton, secondaryButton } from "./styles";

export default function PackForm(props: { panel: AdminPanelStore }) {
  const panel = props.panel;
  return (
    <div class="pack-form" style={{ ...card, display: "flex", "flex-direction": "column", gap: "0.5rem" }}>
      <input
        class="new-title"
        style={field}
        placeholder="Pack title…"
        value={panel.newTitle()}
        onInput={(e) => panel.setNewTitle(e.currentTarget.value)}
      />
      <JavaSelect class="new-java" value={panel.newJava()} onChange={panel.setNewJava} />
      <div style={{ display: "flex", gap: "0.5rem" }}>
        <button
          class="pack-create"
          style={{ ...primaryButton, flex: "1" }}
          disabled={panel.creating()}
          onClick={() => void panel.create()}
        >
          {panel.creating() ? "Creating…" : "Create"}
        </button>
        <button class="pack-cancel" style={secondaryButton} onClick={() => panel.setFormOpen(false)}>
          Cancel
        </button>
      </div>
    </div>
  );
}
