// The Java version chooser of the new-pack form and of the pack's details.
import { For } from "solid-js";
import { JAVA_VERSIONS } from "./rules";
import { field } from "./styles";

// Drawn by the page, not the system theme, which would put the light text on a light box.
const selectField = { ...field, appearance: "none" } as const;

export default function JavaSelect(props: { value: string; onChange: (v: string) => void; class: string }) {
  return (
    <select
      class={props.class}
      style={selectField}
      value={props.value}
      onChange={(e) => props.onChange(e.currentTarget.value)}
    >
      <For each={JAVA_VERSIONS}>{(v) => <option value={v}>{`JDK ${v}`}</option>}</For>
    </select>
  );
}
