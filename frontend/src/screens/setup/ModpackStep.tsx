// The first step: the modpack to play, preselected from the list.
import ModpackChooser from "../../components/ModpackChooser";
import type { SetupStore } from "./setupStore";

export default function ModpackStep(props: { store: SetupStore }) {
  const store = props.store;
  return (
    <section class="setup-step step-modpack">
      <h1 class="setup-title">Bienvenido a Vantorine</h1>
      <p class="setup-subtitle">Para empezar, elige la versión a la que deseas jugar.</p>
      {store.loading() && <p class="setup-loading">Cargando modpacks...</p>}
      <ModpackChooser
        variant="wizard"
        modpacks={store.modpacks()}
        selectedId={store.chosen()}
        onSelect={store.setChosen}
      />
      <button class="setup-next" disabled={store.chosen() === ""} onClick={store.confirmModpack}>
        Siguiente Paso <span class="setup-arrow">→</span>
      </button>
    </section>
  );
}
