// On/off switch: a checkbox drawn as a sliding knob.
import "./ToggleSwitch.css";

export interface ToggleSwitchProps {
  checked: boolean;
  onChange(checked: boolean): void;
  /** Names the switch for assistive tools and tests. */
  label?: string;
}

export default function ToggleSwitch(props: ToggleSwitchProps) {
  return (
    <label class="toggle-switch">
      <input
        type="checkbox"
        aria-label={props.label}
        checked={props.checked}
        onChange={(e) => {
          const el = e.currentTarget;
          props.onChange(el.checked);
          // The switch shows what the owner kept, not what was clicked.
          el.checked = props.checked;
        }}
      />
      <span class="toggle-slider" />
    </label>
  );
}
