// The Launcher tab's update button: checks on demand and installs at once.
import { createSignal, onCleanup, Show } from "solid-js";
import { checkForUpdate, downloadAndInstall, relaunch } from "../api/updater";
import { count, percent, type DownloadCount } from "./updateProgress";
import "./UpdateCheck.css";

export default function UpdateCheck() {
  const [updateChecking, setUpdateChecking] = createSignal(false);
  const [updateStatus, setUpdateStatus] = createSignal("");
  let disposed = false;
  onCleanup(() => (disposed = true));
  // A check or download that outlives the tab changes nothing on screen.
  const status = (text: string) => {
    if (!disposed) setUpdateStatus(text);
  };

  async function run() {
    setUpdateChecking(true);
    status("Buscando actualizaciones...");
    try {
      const update = await checkForUpdate();
      if (!update) {
        status("El launcher está en la última versión.");
        return;
      }
      status(`Actualización encontrada: ${update.version}. Descargando...`);
      const progress: DownloadCount = { received: 0, total: 0 };
      await downloadAndInstall(update, (event) => {
        count(progress, event);
        if (event.event === "Started") status("Descargando actualización...");
        else if (event.event === "Progress")
          status(`Descargando actualización... ${percent(progress.received, progress.total)}%`);
        else status("Actualización instalada. Reiniciando...");
      });
      await relaunch();
    } catch (e) {
      console.error("Update error:", e);
      status("Error al buscar actualización.");
    } finally {
      if (!disposed) setUpdateChecking(false);
    }
  }

  return (
    <div class="update-check">
      <button class="update-check-button" disabled={updateChecking()} onClick={run}>
        {updateChecking() ? "Buscando..." : "Buscar Actualización"}
      </button>
      <Show when={updateStatus() !== ""}>
        <span class="update-check-status">{updateStatus()}</span>
      </Show>
    </div>
  );
}
