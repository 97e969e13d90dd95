// Name field and button for an offline account. Enter in the field and the
// button do the same: hand the text as typed to the owner, which trims it.

import { createSignal } from "solid-js";
import "./OfflineAccountForm.css";

export interface OfflineAccountFormProps {
  onSubmit(text: string): void;
  /** Empty the field at once on every submit (the settings page); else it keeps the text. */
  clearOnSubmit?: boolean;
  /** Disables the button only: Enter in the field still submits. */
  disabled?: boolean;
  placeholder?: string;
  buttonText?: string;
  /** Extra class of the form's box, for the owner's look. */
  class?: string;
}

export default function OfflineAccountForm(props: OfflineAccountFormProps) {
  const [text, setText] = createSignal("");
  const submit = () => {
    const typed = text();
    if (props.clearOnSubmit !== false) setText("");
    props.onSubmit(typed);
  };
  return (
    <div class={`offline-account-form ${props.class ?? ""}`}>
      <input
        type="text"
        class="text-input"
        placeholder={props.placeholder ?? "Nombre de usuario"}
        value={text()}
        onInput={(e) => setText(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") submit();
        }}
      />
      <button class="primary-button" disabled={props.disabled} onClick={submit}>
        {props.buttonText ?? "Añadir"}
      </button>
    </div>
  );
}
