// Skin and cape selector: the active account's skin on a 3D model, a new
// skin from a PNG file, and which of the account's capes to wear. This is
// the layout; the state is the store's and each part is its own component.

import { createSignal, Show } from "solid-js";
import CapesTab from "./CapesTab";
import SkinTab from "./SkinTab";
import ViewerPanel from "./ViewerPanel";
import { createSkinStore } from "./skinStore";
import "./SkinSelector.css";

export default function SkinSelector() {
  // Created here, so its effects and cleanups live and end with the selector.
  const store = createSkinStore();
  const [pointer, setPointer] = createSignal({ x: 0, y: 0 });

  store.scope.onWindow("mousemove", (e) => {
    setPointer({ x: (e.clientX / window.innerWidth - 0.5) * 2, y: (e.clientY / window.innerHeight - 0.5) * 2 });
  });

  return (
    <div class="skin-selector screen-frame" data-screen="SkinSelector">
      <div
        class="skin-bg screen-backdrop"
        style={{ transform: `translate(${pointer().x * -10}px, ${pointer().y * -10}px) scale(1.05)` }}
      />
      <div class="skin-window">
        <ViewerPanel store={store} />
        <section class="skin-library">
          <h2 class="skin-title">Personalizar Apariencia</h2>
          <p class="skin-subtitle">
            Actualmente viendo el perfil de <strong>{store.account()?.name ?? "..."}</strong>
          </p>
          <div class="skin-segments skin-tabs">
            <button
              class="seg-btn"
              classList={{ active: store.tab() === "skins" }}
              data-tab="skins"
              onClick={() => store.setTab("skins")}
            >
              Skin
            </button>
            <button
              class="seg-btn"
              classList={{ active: store.tab() === "capes" }}
              data-tab="capes"
              onClick={() => store.setTab("capes")}
            >
              Capas
            </button>
          </div>
          <div class="skin-tab-content">
            <Show when={store.tab() === "skins"}>
              <SkinTab store={store} />
            </Show>
            <Show when={store.tab() === "capes"}>
              <CapesTab store={store} />
            </Show>
          </div>
          <footer class="skin-footer">
            <button class="skin-back" disabled={store.busy()} onClick={store.backToLauncher}>
              Volver
            </button>
            <Show when={store.tab() === "capes"}>
              <button
                class="apply-cape"
                disabled={store.busy() || store.offline()}
                onClick={() => void store.applyCape()}
              >
                {store.busy() ? "Aplicando..." : "Aplicar Capa a la Cuenta"}
              </button>
            </Show>
          </footer>
        </section>
      </div>
    </div>
  );
}
