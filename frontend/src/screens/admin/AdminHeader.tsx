// The panel's header: its title, the two tabs and the way back to the launcher.
import type { AdminPanelStore } from "./panelStore";
import { primaryButton, secondaryButton } from "./styles";

export default function AdminHeader(props: { panel: AdminPanelStore }) {
  const panel = props.panel;
  return (
    <div
      style={{
        padding: "1rem 2rem",
        background: "var(--zinc-925)",
        "border-bottom": "1px solid var(--zinc-800)",
        display: "flex",
        "align-items": "center",
        gap: "1rem",
      }}
    >
      <h2 style={{ color: "var(--white)", "font-size": "1.2rem", "margin-right": "2rem" }}>Panel de Control</h2>
      <button
        class="tab-modpacks"
        style={panel.tab() === "modpacks" ? primaryButton : secondaryButton}
        onClick={() => panel.enterTab("modpacks")}
      >
        Modpacks
      </button>
      <button
        class="tab-ads"
        style={panel.tab() === "ads" ? primaryButton : secondaryButton}
        onClick={() => panel.enterTab("ads")}
      >
        Anuncios
      </button>
      <button
        class="admin-back"
        style={{ ...secondaryButton, "margin-left": "auto" }}
        onClick={() => panel.backToLauncher()}
      >
        Volver al Launcher
      </button>
    </div>
  );
}
