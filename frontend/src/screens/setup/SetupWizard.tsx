// First-run wizard: the modpack to play, then an account (Microsoft or an
// offline name), then a short finishing animation before the main page.
// The hidden sequence "SKIP" finishes it from any step.

import { createSignal, Match, Switch } from "solid-js";
import { useNavigate } from "@solidjs/router";
import { addOfflineAccount, LOGIN_ERROR, LOGIN_SUCCESS, startMsLogin } from "../../api/accounts";
import { getModpackList, type ModpackListEntry } from "../../api/server";
import { offlineNameToAdd } from "../../components/accountBook";
import MicrosoftSignInButton from "../../components/MicrosoftSignIn";
import ModpackChooser from "../../components/ModpackChooser";
import OfflineAccountForm from "../../components/OfflineAccountForm";
import { alert } from "../../api/dialog";
import { errorText } from "../../core/errorText";
import { KEY_SEQUENCE_RESET_MS, KeyBuffer } from "../../core/keyBuffer";
import { modpackListFrom, preselectModpack } from "../../core/modpacks";
import { useScope } from "../../core/scope";
import { writeSelectedModpackId, writeSetupDone } from "../../core/storage";
import { enterWizardWindow, leaveWizardWindow } from "./windowSteps";
import "./SetupWizard.css";

const SKIP_SEQUENCE = "SKIP";
/** From entering the finishing step to the main page. */
export const FINISH_DELAY_MS = 3500;

type Step = 0 | 1 | 2;

export default function SetupWizard() {
  const navigate = useNavigate();
  const scope = useScope();
  const [step, setStep] = createSignal<Step>(0);
  const [modpacks, setModpacks] = createSignal<ModpackListEntry[]>([]);
  const [chosen, setChosen] = createSignal("");
  const [loading, setLoading] = createSignal(true);
  const [busy, setBusy] = createSignal(false);

  // The finishing wait outlives the wizard: setup is marked done, so the
  // window is given back even when another screen was gone to meanwhile
  // (that screen stays). The window is given back once; a later finish
  // while one is pending adds nothing.
  let finishing = false;
  function finish() {
    setStep(2);
    writeSetupDone();
    if (finishing) return;
    finishing = true;
    window.setTimeout(async () => {
      await leaveWizardWindow();
      if (scope.alive) navigate("/");
    }, FINISH_DELAY_MS);
  }

  const keys = new KeyBuffer(SKIP_SEQUENCE.length);
  let keyTimer: number | undefined;
  function onKey(e: KeyboardEvent) {
    scope.clearTimer(keyTimer);
    if (keys.push(typeof e.key === "string" ? e.key : "") === SKIP_SEQUENCE) {
      keys.clear();
      finish();
    }
    keyTimer = scope.setTimeout(() => keys.clear(), KEY_SEQUENCE_RESET_MS);
  }

  // One after another: nothing is watched until the list request has ended.
  async function start() {
    await enterWizardWindow();
    if (!scope.alive) return;
    try {
      const res = await getModpackList();
      const list = modpackListFrom(await res.json());
      if (scope.alive) {
        setModpacks(list);
        setChosen(preselectModpack(list, null));
      }
    } catch (e) {
      console.error("Failed to load modpacks", errorText(e));
    }
    if (!scope.alive) return;
    setLoading(false);
    try {
      await scope.listen(LOGIN_SUCCESS, () => {
        setBusy(false);
        finish();
      });
      await scope.listen<unknown>(LOGIN_ERROR, (e) => {
        setBusy(false);
        alert("Error al iniciar sesión: " + errorText(e.payload));
      });
    } catch (e) {
      console.error("Failed to listen to the sign-in events:", errorText(e));
    }
    scope.onWindow("keydown", onKey);
  }
  void start();

  function confirmModpack() {
    if (step() !== 0) return;
    if (chosen() === "") {
      alert("Selecciona un modpack para continuar.");
      return;
    }
    writeSelectedModpackId(chosen());
    setStep(1);
  }

  async function enterOffline(text: string) {
    const name = offlineNameToAdd(text);
    if (name === null) return;
    setBusy(true);
    try {
      await addOfflineAccount(name);
    } catch (e) {
      console.error("Failed to create the offline account:", errorText(e));
      alert("Error creando cuenta offline.");
      setBusy(false);
      return;
    }
    if (scope.alive) finish();
  }

  async function startMicrosoft() {
    setBusy(true);
    try {
      await startMsLogin();
    } catch (e) {
      console.error("Failed to start the Microsoft sign-in:", errorText(e));
      setBusy(false);
      alert("Error iniciando login Microsoft.");
    }
  }

  return (
    <div class="setup-wizard screen-frame" data-screen="SetupWizard" data-step={step()}>
      <div class="setup-bg screen-backdrop" />
      <div class="setup-content">
        <Switch>
          <Match when={step() === 0}>
            <section class="setup-step step-modpack">
              <h1 class="setup-title">Bienvenido a Vantorine</h1>
              <p class="setup-subtitle">Para empezar, elige la versión a la que deseas jugar.</p>
              {loading() && <p class="setup-loading">Cargando modpacks...</p>}
              <ModpackChooser variant="wizard" modpacks={modpacks()} selectedId={chosen()} onSelect={setChosen} />
              <button class="setup-next" disabled={chosen() === ""} onClick={confirmModpack}>
                Siguiente Paso <span class="setup-arrow">→</span>
              </button>
            </section>
          </Match>
          <Match when={step() === 1}>
            <section class="setup-step step-account">
              <h1 class="setup-title">Conecta tu Cuenta</h1>
              <p class="setup-subtitle">¿Cómo deseas entrar al servidor?</p>
              <div class="setup-accounts">
                <div class="setup-card card-premium">
                  <div class="setup-tile tile-microsoft">
                    <svg viewBox="0 0 32 32" width="32" height="32" aria-hidden="true">
                      <rect x="1" y="1" width="14" height="14" />
                      <rect x="17" y="1" width="14" height="14" />
                      <rect x="1" y="17" width="14" height="14" />
                      <rect x="17" y="17" width="14" height="14" />
                    </svg>
                  </div>
                  <h3>Cuenta Premium</h3>
                  <p>Recomendado. Usa tu cuenta oficial de Minecraft comprada.</p>
                  <MicrosoftSignInButton
                    class="setup-ms-button"
                    signingIn={busy()}
                    label="Iniciar con Microsoft"
                    busyLabel="Iniciando..."
                    onStart={() => void startMicrosoft()}
                  />
                </div>
                <div class="setup-divider">O</div>
                <div class="setup-card card-offline">
                  <div class="setup-tile tile-offline">🏴‍☠️</div>
                  <h3>Cuenta No Premium</h3>
                  <p>Juega sin cuenta oficial. Tu nombre será tu identidad.</p>
                  <OfflineAccountForm
                    class="setup-offline-form"
                    clearOnSubmit={false}
                    disabled={busy()}
                    placeholder="Tu Nombre de Usuario"
                    buttonText="Entrar"
                    onSubmit={(text) => void enterOffline(text)}
                  />
                </div>
              </div>
            </section>
          </Match>
          <Match when={step() === 2}>
            <section class="setup-step step-finish">
              <img class="setup-logo" src="/logo.png" alt="VT Logo" />
              <div class="setup-bar">
                <div class="setup-bar-fill" />
              </div>
              <p class="setup-preparing">Preparando tu experiencia...</p>
            </section>
          </Match>
        </Switch>
      </div>
    </div>
  );
}
