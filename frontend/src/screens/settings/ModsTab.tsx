import { Show } from "solid-js";
import { openModsFolder } from "../../api/game";
import { errorText } from "../../core/errorText";
import PackContentsTab, { type PackTabTexts } from "./PackContentsTab";
import { createSettingsStore } from "./settingsStore";

const TEXTS: PackTabTexts = {
  kind: "mod",
  tab: "mods",
  heading: "Configuración de Mods",
  description: "Activa o desactiva mods opcionales tu cliente de Minecraft.",
  loading: "Cargando mods...",
  optionalTitle: "Mods Opcionales",
  optionalText: "Puedes desactivar estos mods si causan problemas de rendimiento.",
  optionalEmpty: "No hay mods opcionales disponibles.",
  requiredTitle: "Mods Requeridos",
  requiredText: "Estos mods son obligatorios para entrar al servidor.",
  emoji: "🧩",
};

function FolderIcon() {
  return (
    <svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" aria-hidden="true">
      <path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" />
    </svg>
  );
}

export default function ModsTab() {
  // Read once at opening; opening writes both records back whole.
  const allowUserMods = createSettingsStore("mc").record().allowUserMods === true;
  const gameDirectory = createSettingsStore("launcher").record().gameDirectory;

  const openFolder = () =>
    openModsFolder(String(gameDirectory ?? "")).catch((e) => console.error("Failed to open mods folder", errorText(e)));

  return (
    <PackContentsTab
      texts={TEXTS}
      headerAction={
        <Show when={allowUserMods}>
          <button class="mods-folder-button" onClick={() => void openFolder()}>
            <FolderIcon />
            Abrir carpeta de Mods
          </button>
        </Show>
      }
    />
  );
}
