import { openDialog } from "../../api/dialog";
import { errorText } from "../../core/errorText";
import { useScope } from "../../core/scope";
import { DEFAULT_GAME_DIRECTORY } from "../../core/storage";
import UpdateCheck from "../../components/UpdateCheck";
import { createSettingsStore } from "./settingsStore";

export default function LauncherTab() {
  const scope = useScope();
  const launcher = createSettingsStore("launcher");

  async function browse() {
    let chosen: string | string[] | null;
    try {
      chosen = await openDialog({ directory: true, multiple: false });
    } catch (e) {
      console.error("Failed to open dialog", errorText(e));
      return;
    }
    if (scope.alive && typeof chosen === "string" && chosen !== "") launcher.set("gameDirectory", chosen);
  }

  return (
    <div class="settings-tab" data-tab="launcher">
      <h2 class="tab-title">Configuración del Launcher</h2>
      <p class="tab-description">Ajustes directos del comportamiento del launcher y rutas de instalación.</p>

      <section class="settings-group">
        <div class="group-label">Directorio del Juego</div>
        <p class="group-text">
          Ruta donde se descargarán y guardarán los archivos de Minecraft. (Requiere reiniciar el launcher si se cambia)
        </p>
        <div class="directory-row">
          <input
            type="text"
            class="text-input"
            name="gameDirectory"
            placeholder={DEFAULT_GAME_DIRECTORY}
            value={launcher.record().gameDirectory}
            onInput={(e) => launcher.set("gameDirectory", e.currentTarget.value)}
          />
          <button class="text-button" onClick={() => void browse()}>
            Explorar...
          </button>
        </div>
        <button class="restore-button" onClick={() => launcher.set("gameDirectory", DEFAULT_GAME_DIRECTORY)}>
          Restaurar por defecto
        </button>
      </section>

      <section class="settings-group">
        <div class="group-label">Actualizaciones</div>
        <p class="group-text">Busca actualizaciones del launcher.</p>
        <UpdateCheck />
      </section>
    </div>
  );
}
