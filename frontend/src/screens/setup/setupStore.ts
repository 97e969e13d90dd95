// State and operations of the first-run wizard: the shown step, the modpack
// list and the one chosen, the account roads (Microsoft or an offline name),
// the hidden sequence "SKIP" and the finishing wait before the main page.
// Effects and cleanups belong to the owner that creates the store: the
// wizard's component.
import { createSignal } from "solid-js";
import { useNavigate } from "@solidjs/router";
import { addOfflineAccount, LOGIN_ERROR, LOGIN_SUCCESS, startMsLogin } from "../../api/accounts";
import { getModpackList, type ModpackListEntry } from "../../api/server";
import { offlineNameToAdd } from "../../components/accountBook";
import { alert } from "../../api/dialog";
import { errorText } from "../../core/errorText";
import { KEY_SEQUENCE_RESET_MS, KeyBuffer } from "../../core/keyBuffer";
import { modpackListFrom, preselectModpack } from "../../core/modpacks";
import { useScope } from "../../core/scope";
import { writeSelectedModpackId, writeSetupDone } from "../../core/storage";
import { enterWizardWindow, leaveWizardWindow } from "./windowSteps";

const SKIP_SEQUENCE = "SKIP";
/** From entering the finishing step to the main page. */
export const FINISH_DELAY_MS = 3500;

export type Step = 0 | 1 | 2;

export function createSetupStore() {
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

  void start();

  return {
    step,
    modpacks,
    chosen,
    setChosen,
    loading,
    busy,
    confirmModpack,
    enterOffline,
    startMicrosoft,
  };
}

export type SetupStore = ReturnType<typeof createSetupStore>;
