// The operator panel: the header, the session's notice and the shown tab's boxes.
import { Show } from "solid-js";
import { createAdminPanel } from "./panelStore";
import AdminHeader from "./AdminHeader";
import AdsTab from "./AdsTab";
import PackDetails from "./PackDetails";
import PackList from "./PackList";
import SessionNotice from "./SessionNotice";

export default function AdminPanel() {
  // Created here, so its effects and cleanups live and end with the panel.
  const panel = createAdminPanel();
  return (
    // The title bar lies over the top 36 px; the header starts below it so its tabs can be clicked.
    <div
      data-screen="AdminPanel"
      style={{
        height: "100vh",
        "padding-top": "36px",
        display: "flex",
        "flex-direction": "column",
        background: "var(--zinc-950)",
        overflow: "hidden",
      }}
    >
      <AdminHeader panel={panel} />
      <SessionNotice ended={panel.sessionEnded()} />
      <Show
        when={panel.tab() === "modpacks"}
        fallback={
          <div style={{ flex: "1", overflow: "auto", display: "flex" }}>
            <AdsTab ad={panel.ad} />
          </div>
        }
      >
        <div style={{ flex: "1", display: "flex", gap: "1rem", padding: "1rem", "min-height": "0" }}>
          <PackList panel={panel} />
          <PackDetails panel={panel} />
        </div>
      </Show>
    </div>
  );
}
