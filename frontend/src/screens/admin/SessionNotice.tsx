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
          background: "rgba(239, 68, 68, 0.15)",
          "border-bottom": "1px solid #ef4444",
          color: "#fca5a5",
          "font-size": "0.9rem",
          "font-weight": "600",
        }}
      >
        {SESSION_ENDED_TEXT}
      </div>
    </Show>
  );
}
