import { createSignal, For, type Component } from "solid-js";
import { Dynamic } from "solid-js/web";
import { useNavigate } from "@solidjs/router";
import { useScope } from "../../core/scope";
import AccountTab from "./AccountTab";
import JavaTab from "./JavaTab";
import LauncherTab from "./LauncherTab";
import MinecraftTab from "./MinecraftTab";
import ModsTab from "./ModsTab";
import ResourcePacksTab from "./ResourcePacksTab";
import "./SettingsPage.css";

type TabId = "account" | "minecraft" | "mods" | "resourcepacks" | "java" | "launcher";

const TABS: { id: TabId; label: string; component: Component }[] = [
  { id: "account", label: "Cuenta", component: AccountTab },
  { id: "minecraft", label: "Minecraft", component: MinecraftTab },
  { id: "mods", label: "Mods", component: ModsTab },
  { id: "resourcepacks", label: "Resource Packs", component: ResourcePacksTab },
  { id: "java", label: "Java", component: JavaTab },
  { id: "launcher", label: "Launcher", component: LauncherTab },
];

export default function SettingsPage() {
  const navigate = useNavigate();
  const scope = useScope();
  const [activeTab, setActiveTab] = createSignal<TabId>("minecraft");
  const [pointer, setPointer] = createSignal({ x: 0, y: 0 });

  scope.onWindow("mousemove", (e) => {
    setPointer({ x: (e.clientX / window.innerWidth - 0.5) * 2, y: (e.clientY / window.innerHeight - 0.5) * 2 });
  });

  // Exactly one tab exists; switching creates the next one afresh.
  const shown = () => TABS.find((t) => t.id === activeTab())!.component;

  return (
    <div class="settings-page screen-frame" data-screen="SettingsPage">
      <div
        class="settings-bg screen-backdrop"
        style={{ transform: `translate(${-10 * pointer().x}px, ${-10 * pointer().y}px) scale(1.05)` }}
      />
      <div class="settings-panel">
        <aside class="settings-sidebar">
          <h1 class="settings-title">Ajustes</h1>
          <nav class="settings-tabs">
            <For each={TABS}>
              {(tab) => (
                <button
                  class="settings-tab-button"
                  classList={{ active: activeTab() === tab.id }}
                  data-tab-id={tab.id}
                  onClick={() => setActiveTab(tab.id)}
                >
                  {tab.label}
                </button>
              )}
            </For>
          </nav>
          <button class="settings-back" onClick={() => navigate("/")}>
            <svg
              width="18"
              height="18"
              viewBox="0 0 24 24"
              fill="none"
              stroke="currentColor"
              stroke-width="2"
              aria-hidden="true"
            >
              <path d="M19 12H5M12 19l-7-7 7-7" />
            </svg>
            Volver al Inicio
          </button>
        </aside>
        <main class="settings-content">
          <Dynamic component={shown()} />
        </main>
      </div>
    </div>
  );
}
