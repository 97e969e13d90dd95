// The capes tab: the chosen cape and the grid of the account's capes.
import { For, Show } from "solid-js";
import { textureImageUrl } from "../../core/textures";
import type { SkinStore } from "./skinStore";

function CapePreview(props: { url: string }) {
  return (
    <Show
      when={props.url !== ""}
      fallback={
        <svg class="cape-none" viewBox="0 0 24 24" width="24" height="24" aria-hidden="true">
          <circle cx="12" cy="12" r="9" fill="none" stroke-width="2.5" />
          <line x1="5.6" y1="18.4" x2="18.4" y2="5.6" stroke-width="2.5" />
        </svg>
      }
    >
      <div class="cape-preview" style={{ "background-image": `url("${textureImageUrl(props.url)}")` }} />
    </Show>
  );
}

export default function CapesTab(props: { store: SkinStore }) {
  const store = props.store;
  return (
    <>
      <h3 class="skin-heading">Capa Seleccionada</h3>
      <div class="current-box current-cape">
        <div class="cape-cell-preview">
          <CapePreview url={store.selected()} />
        </div>
        <div class="current-name">{store.chosenAlias()}</div>
      </div>
      <h3 class="skin-heading heading-spaced">{`Mis Capas (${store.capes().length - 1})`}</h3>
      <div class="cape-grid">
        <For each={store.capes()}>
          {(cape) => (
            <div
              class="grid-item"
              classList={{ active: cape.url === store.selected() }}
              data-cape-id={cape.id}
              onClick={() => store.setSelected(cape.url)}
            >
              <div class="cape-cell-preview">
                <CapePreview url={cape.url} />
              </div>
              <span class="cape-alias">{cape.alias}</span>
            </div>
          )}
        </For>
      </div>
    </>
  );
}
