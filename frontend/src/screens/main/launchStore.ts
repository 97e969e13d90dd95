// The launch as the play section shows it. It lives for the whole document,
// not for one showing of the main page: a launch started before the player
// left the page is still seen running when the page is shown again, its
// answer lands here even while another screen is shown, and a second press
// cannot start a second launch while the first one waits for the core.
import { createSignal } from "solid-js";
import type { LaunchArgs, PlayState } from "../../api/game";
import { buildLaunchArgs } from "./launchArgs";
import {
  CHECKING_FOR_UPDATES,
  NO_ACCOUNT_SELECTED,
  failureText,
  parseLaunchStatus,
  type LaunchStatus,
} from "./launchText";

export const LOG_TAIL_LINES = 10;

export interface LaunchDeps {
  apiBase: string;
  hasActiveAccount(): boolean;
  fetchModpackInfo(id: string): Promise<Response>;
  launch(args: LaunchArgs): Promise<unknown>;
}

export function createLaunchStore() {
  const [launch, setLaunch] = createSignal<LaunchStatus>({ status: "idle", message: "" });
  const [percent, setPercent] = createSignal<number | null>(null);
  const [running, setRunning] = createSignal(false);
  const [playSeconds, setPlaySeconds] = createSignal(0);
  const [logTail, setLogTail] = createSignal<string[]>([]);
  const [launching, setLaunching] = createSignal(false);
  // Counts launch answers. A poll carries the count of when it was sent; an
  // answer to an older poll saw the game before the launch answered and
  // must not undo what the answer set.
  let answers = 0;

  const working = (message: string) => setLaunch({ status: "working", message });

  return {
    launch,
    percent,
    running,
    playSeconds,
    logTail,
    launching,

    onLaunchStatus(payload: unknown) {
      const parsed = parseLaunchStatus(typeof payload === "string" ? payload : String(payload));
      setPercent(parsed.percent);
      working(parsed.message);
    },

    onGameLog(payload: unknown) {
      const line = typeof payload === "string" ? payload : String(payload);
      setLogTail((tail) => [...tail, line].slice(-LOG_TAIL_LINES));
    },

    onGameExited() {
      setRunning(false);
      setLogTail([]);
      if (launch().status === "done") setLaunch({ status: "idle", message: "" });
    },

    dismissError() {
      if (launch().status === "error") setLaunch({ status: "idle", message: "" });
    },

    /** One play-state poll; a failed one changes nothing. */
    async poll(refresh: () => Promise<PlayState>): Promise<void> {
      const sentAt = answers;
      let state: PlayState;
      try {
        state = await refresh();
      } catch (e) {
        console.error("Poll error", e);
        return;
      }
      if (sentAt !== answers) return;
      setPlaySeconds(state.total_seconds);
      setRunning(state.is_running);
      if (state.is_running) setLaunch((l) => ({ status: "done", message: l.message }));
      else if (launch().status === "done") setLaunch({ status: "idle", message: "" });
    },

    /** The play button's press. */
    async press(deps: LaunchDeps): Promise<void> {
      if (running() || launching()) return;
      setLaunching(true);
      working(CHECKING_FOR_UPDATES);
      setPercent(null);
      try {
        if (!deps.hasActiveAccount()) throw new Error(NO_ACCOUNT_SELECTED);
        const args = await buildLaunchArgs(deps.apiBase, deps.fetchModpackInfo);
        await deps.launch(args);
        answers++;
        setLaunch({ status: "done", message: "" });
        setRunning(true);
        setLogTail([]);
      } catch (e) {
        answers++;
        setLaunch({ status: "error", message: failureText(e) });
      } finally {
        setLaunching(false);
      }
    },
  };
}

export type LaunchStore = ReturnType<typeof createLaunchStore>;

/** The page's one store. */
export const launchStore = createLaunchStore();
