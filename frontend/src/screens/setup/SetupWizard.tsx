// First-run wizard: the modpack to play, then an account (Microsoft or an
// offline name), then a short finishing animation before the main page.
// The hidden sequence "SKIP" finishes it from any step. This is the layout;
// the state is the store's and each step is its own component.

import { Match, Switch } from "solid-js";
import AccountStep from "./AccountStep";
import FinishStep from "./FinishStep";
import ModpackStep from "./ModpackStep";
import { createSetupStore } from "./setupStore";
import "./SetupWizard.css";

export default function SetupWizard() {
  // Created here, so its effects and cleanups live and end with the wizard.
  const store = createSetupStore();

  return (
    <div class="setup-wizard screen-frame" data-screen="SetupWizard" data-step={store.step()}>
      <div class="setup-bg screen-backdrop" />
      <div class="setup-content">
        <Switch>
          <Match when={store.step() === 0}>
            <ModpackStep store={store} />
          </Match>
          <Match when={store.step() === 1}>
            <AccountStep store={store} />
          </Match>
          <Match when={store.step() === 2}>
            <FinishStep />
          </Match>
        </Switch>
      </div>
    </div>
  );
}
