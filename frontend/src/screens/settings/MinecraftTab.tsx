import ToggleSwitch from "../../components/ToggleSwitch";
import { GAME_SERVER_ADDRESS } from "../../config";
import type { McSettings } from "../../core/storage";
import { DEFAULT_HEIGHT, DEFAULT_WIDTH, dimensionFrom } from "./settingsRules";
import { createSettingsStore } from "./settingsStore";

export default function MinecraftTab() {
  const mc = createSettingsStore("mc");

  const onDimension = (field: "resolutionWidth" | "resolutionHeight", fallback: number) => (e: InputEvent) => {
    const el = e.currentTarget as HTMLInputElement;
    mc.set(field, dimensionFrom(el.value, fallback));
    // A corrected value (emptied, 0, a fraction) shows corrected at once.
    const shown = String(mc.record()[field]);
    if (el.value !== shown) el.value = shown;
  };

  const toggleRow = (field: keyof McSettings & ("fullscreen" | "autoConnect" | "allowUserMods"), label: string, text?: string) => (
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
          <input
            type="number"
            class="text-input number-input"
            name="resolutionWidth"
            value={mc.record().resolutionWidth}
            onInput={onDimension("resolutionWidth", DEFAULT_WIDTH)}
          />
          <span class="resolution-x">X</span>
          <input
            type="number"
            class="text-input number-input"
            name="resolutionHeight"
            value={mc.record().resolutionHeight}
            onInput={onDimension("resolutionHeight", DEFAULT_HEIGHT)}
          />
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
