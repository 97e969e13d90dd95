import { createMemo } from "solid-js";
import ToggleSwitch from "../../components/ToggleSwitch";
import { GAME_SERVER_ADDRESS } from "../../config";
import type { McSettings } from "../../core/storage";
import { DEFAULT_HEIGHT, DEFAULT_WIDTH, dimensionFrom } from "./settingsRules";
import { createSettingsStore } from "./settingsStore";

export default function MinecraftTab() {
  const mc = createSettingsStore("mc");

  // A corrected value (emptied, 0) shows corrected at once; a fraction is
  // left while the player types and shows cut off once the field is left.
  // Set only when the number changes: setting a number field moves its caret.
  const dimensionField = (field: "resolutionWidth" | "resolutionHeight", fallback: number) => {
    const value = createMemo(() => mc.record()[field]);
    return (
      <input
        type="number"
        class="text-input number-input"
        name={field}
        value={value()}
        onInput={(e) => {
          const el = e.currentTarget;
          mc.set(field, dimensionFrom(el.value, fallback));
          if (Number.parseInt(el.value, 10) !== value()) el.value = String(value());
        }}
        onChange={(e) => {
          if (e.currentTarget.value !== String(value())) e.currentTarget.value = String(value());
        }}
      />
    );
  };

  const toggleRow = (
    field: keyof McSettings & ("fullscreen" | "autoConnect" | "allowUserMods"),
    label: string,
    text?: string,
  ) => (
    <section class="settings-group group-row">
      <div>
        <div class="group-label">{label}</div>
        {text !== undefined && <p class="group-text">{text}</p>}
      </div>
      <ToggleSwitch label={label} checked={mc.record()[field] === true} onChange={(on) => mc.set(field, on)} />
    </section>
  );

  return (
    <div class="settings-tab" data-tab="minecraft">
      <h2 class="tab-title">Configuración de Minecraft</h2>
      <p class="tab-description">Opciones relacionadas con el lanzamiento del juego.</p>

      <section class="settings-group">
        <div class="group-label">Resolución del Juego</div>
        <div class="resolution-row">
          {dimensionField("resolutionWidth", DEFAULT_WIDTH)}
          <span class="resolution-x">X</span>
          {dimensionField("resolutionHeight", DEFAULT_HEIGHT)}
        </div>
      </section>

      {toggleRow("fullscreen", "Abrir en pantalla completa.")}
      {toggleRow(
        "autoConnect",
        "Conectar automáticamente al servidor al lanzar.",
        `El juego entrará directamente a ${GAME_SERVER_ADDRESS}`,
      )}
      {toggleRow("allowUserMods", "Permitir mods propios", "No eliminar mods añadidos manualmente al iniciar el juego.")}
    </div>
  );
}
