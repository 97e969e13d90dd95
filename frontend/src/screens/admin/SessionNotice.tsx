// The notice under the header once the operator's session has ended.
import { Show } from "solid-js";
import { SESSION_ENDED_TEXT } from "./run";

export default function SessionNotice(props: { ended: boolean }) {
  return (
    <Show when={props.ended}>
      <div
        class="session-ended"
        role="alert"
        style={{
          padding: "0.6rem 2rem",
          background: "var(--red-500-a15)",
          "border-bottom": "1px solid var(--red-500)",
          color: "var(--red-300)",
          "font-size": "0.9rem",
          "font-weight": "600",
        }}
      >
        {SESSION_ENDED_TEXT}
      </div>
    </Show>
  );
}
