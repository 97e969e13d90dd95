import { createEffect, createSignal, onCleanup, onMount, Show, type ParentProps } from "solid-js";
import { useLocation, useNavigate } from "@solidjs/router";
import { Transition } from "solid-transition-group";
import { KEY_SEQUENCE_RESET_MS, KeyBuffer } from "../core/keyBuffer";
import { readSetupDone } from "../core/storage";
import { endFade } from "./pageFade";
import TitleBar from "./TitleBar";

const ADMIN_SEQUENCE = "ADMIN";

export default function RootLayout(props: ParentProps) {
  const navigate = useNavigate();
  const location = useLocation();

  // First run: the wizard replaces the current entry, so going back cannot
  // reach "/". Until the router stands on "/setup" nothing is shown, so the
  // main page never starts only to be torn down again.
  const setupDone = readSetupDone();
  const [started, setStarted] = createSignal(setupDone);
  const firstPath = location.pathname;
  createEffect(() => {
    const path = location.pathname;
    if (!started() && (path === "/setup" || path !== firstPath)) setStarted(true);
  });

  const buffer = new KeyBuffer(ADMIN_SEQUENCE.length);
  let resetTimer: number | undefined;
  const onKeyDown = (e: KeyboardEvent) => {
    window.clearTimeout(resetTimer);
    // Some synthetic key events (autofill) carry no key value.
    if (buffer.push(typeof e.key === "string" ? e.key : "") === ADMIN_SEQUENCE) {
      buffer.clear();
      navigate("/login");
    }
    resetTimer = window.setTimeout(() => buffer.clear(), KEY_SEQUENCE_RESET_MS);
  };

  onMount(() => {
    if (!setupDone) navigate("/setup", { replace: true });
    window.addEventListener("keydown", onKeyDown);
  });
  onCleanup(() => {
    window.removeEventListener("keydown", onKeyDown);
    window.clearTimeout(resetTimer);
  });

  return (
    <Show when={started()}>
      <Show when={location.pathname !== "/setup"}>
        <TitleBar />
      </Show>
      <div class="app-container">
        <Transition name="page-fade" onEnter={endFade} onExit={endFade}>
          {props.children}
        </Transition>
      </div>
    </Show>
  );
}
