// The skin tab: the worn skin's face and model, and the upload of a new one.
import { Show } from "solid-js";
import type { SkinStore } from "./skinStore";

export default function SkinTab(props: { store: SkinStore }) {
  const store = props.store;
  return (
    <>
      <h3 class="skin-heading">Skin Actual</h3>
      <div class="current-box">
        <Show when={store.skin() !== ""} fallback={<div class="skin-face skin-face-steve">STEVE</div>}>
          <div class="skin-face" style={{ "background-image": `url("${store.face()}")` }} />
        </Show>
        <div>
          <div class="current-name">Skin Oficial de Mojang</div>
          <div class="current-detail">Modelo: {store.slim() ? "Alex (Brazos finos)" : "Steve (Brazos normales)"}</div>
        </div>
      </div>
      <h3 class="skin-heading heading-spaced">Cambiar Skin</h3>
      <button class="upload-btn" disabled={store.busy() || store.offline()} onClick={() => void store.uploadNewSkin()}>
        <span class="upload-plus" aria-hidden="true">
          +
        </span>
        {store.busy() ? "Subiendo..." : "Seleccionar archivo (.png) y Aplicar"}
      </button>
      <p class="skin-help">La skin se aplicará al instante a los servidores oficiales de Minecraft.</p>
    </>
  );
}
