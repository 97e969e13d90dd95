// The main page's update banner: a background check each showing, and the
// offered update installed from its button.
import { createEffect, createSignal, onCleanup, Show } from "solid-js";
import { checkForUpdate, downloadAndInstall, relaunch, type UpdateDescription } from "../api/updater";
import { count, percent, type DownloadCount } from "./updateProgress";
import "./UpdateBanner.css";

/** How long a failed update shows its error before the button is offered again. */
export const UPDATE_ERROR_MS = 3000;

export interface UpdateBannerProps {
  /** The check starts once this is true (default: at once). */
  ready?: boolean;
}

export default function UpdateBanner(props: UpdateBannerProps) {
  const [availableUpdate, setAvailableUpdate] = createSignal<UpdateDescription | null>(null);
  const [updateBusy, setUpdateBusy] = createSignal(false);
  const [updateText, setUpdateText] = createSignal("");
  let disposed = false;
  let checked = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  onCleanup(() => {
    disposed = true;
    clearTimeout(timer);
  });

  createEffect(() => {
    if (props.ready === false || checked) return;
    checked = true;
    checkForUpdate().then(
      (update) => {
        if (!disposed && update) setAvailableUpdate(update);
      },
      (e) => console.error("Failed to check for launcher updates in background", e),
    );
  });

  async function install() {
    const update = availableUpdate();
    if (!update) return;
    setUpdateBusy(true);
    setUpdateText("Iniciando...");
    const progress: DownloadCount = { received: 0, total: 0 };
    try {
      await downloadAndInstall(update, (event) => {
        count(progress, event);
        if (event.event === "Started") setUpdateText("Descargando...");
        else if (event.event === "Progress") {
          if (progress.total !== 0) setUpdateText(`Descargando... ${percent(progress.received, progress.total)}%`);
        } else setUpdateText("Reiniciando...");
      });
      await relaunch();
    } catch (e) {
      console.error("Failed to install update:", e);
      setUpdateText("Error al actualizar.");
      clearTimeout(timer);
      if (!disposed) timer = setTimeout(() => setUpdateBusy(false), UPDATE_ERROR_MS);
    }
  }

  return (
    <Show when={availableUpdate()}>
      {(update) => (
        <div class="update-banner glass">
          <div class="update-banner-text">
            <span class="update-banner-title">¡Actualización del Launcher Disponible!</span>
            <span class="update-banner-version">Versión {update().version}</span>
          </div>
          <button class="update-banner-button" disabled={updateBusy()} onClick={install}>
            {updateBusy() ? updateText() : "Actualizar Ahora"}
          </button>
        </div>
      )}
    </Show>
  );
}
