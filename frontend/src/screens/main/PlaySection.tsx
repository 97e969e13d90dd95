// The launch as the main page shows it: the status line or error box and the
// play button, then the progress bar along the bottom and the newest log line.
import { Show } from "solid-js";
import { launchMinecraft } from "../../api/game";
import { getModpackInfo } from "../../api/server";
import { API_BASE } from "../../config";
import type { LaunchStore } from "./launchStore";
import { BUTTON_BUSY, BUTTON_OFF, BUTTON_ON, playButton, statusLineText } from "./launchText";

export default function PlaySection(props: { store: LaunchStore; hasActiveAccount: () => boolean }) {
  const store = props.store;
  const statusText = () => statusLineText(store.launch(), props.hasActiveAccount());
  const button = () => playButton(store.launch().status, store.running(), props.hasActiveAccount(), store.launching());
  const newestLogLine = () => store.logTail()[store.logTail().length - 1] ?? "";

  const press = () => {
    void store.press({
      apiBase: API_BASE,
      hasActiveAccount: props.hasActiveAccount,
      fetchModpackInfo: getModpackInfo,
      launch: launchMinecraft,
    });
  };

  return (
    <>
      <div class="play-section">
        <div class="status-indicator">
          <Show
            when={store.launch().status === "error"}
            fallback={
              <Show when={statusText() !== ""}>
                <div class="status-wrapper">
                  <span class="status-msg">{statusText()}</span>
                </div>
              </Show>
            }
          >
            <div class="error-box">
              <span class="error-text">{statusText()}</span>
              <button class="dismiss-btn" onClick={() => store.dismissError()}>
                ✕
              </button>
            </div>
          </Show>
        </div>
        <button class="play-button" disabled={!button().enabled} onClick={press}>
          {/* Every picture is painted from the start, stacked in one shape, and
              a change only brings another to the top: a picture swapped in
              was drawn empty until decoded, for seconds on a busy machine.
              The face carries the disabled look, painted with the pictures:
              on the button's own layer it was applied a few frames before
              the new picture, greying the hover picture after a press. */}
          <span class="play-button-face">
            <img
              src={BUTTON_OFF}
              alt={button().image === BUTTON_OFF ? "JUGAR" : ""}
              classList={{ "play-button-img": button().ready, shown: button().image === BUTTON_OFF }}
            />
            {/* Shown on hover while ready only: a picture swapped in by the style
                sheet stayed drawn in WebKitGTK after the button turned busy. */}
            <img class="play-button-hover" src={BUTTON_ON} alt="" aria-hidden="true" />
            <img
              src={BUTTON_BUSY}
              alt={button().image === BUTTON_BUSY ? "JUGAR" : ""}
              classList={{ shown: button().image === BUTTON_BUSY }}
            />
          </span>
        </button>
      </div>

      <Show when={store.launch().status === "working"}>
        <div class="bottom-progress-container">
          <div
            class="bottom-progress-bar"
            classList={{ indeterminate: store.percent() === null }}
            style={{ width: store.percent() === null ? undefined : `${store.percent()}%` }}
          />
        </div>
      </Show>

      <Show when={store.running() && store.logTail().length > 0}>
        <div class="minimal-log-line" title={newestLogLine()}>
          <span class="log-prefix">LOG ›</span> {newestLogLine()}
        </div>
      </Show>
    </>
  );
}
