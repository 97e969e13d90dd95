import { createSignal } from "solid-js";
import { getSysInfo } from "../../api/system";
import { errorText } from "../../core/errorText";
import { useScope } from "../../core/scope";
import { G1_JVM_ARGS } from "../../core/storage";
import { boundsFor, cappedToMemory, DEFAULT_BOUNDS, RAM_STEP, withRamMax, withRamMin } from "./settingsRules";
import { createSettingsStore } from "./settingsStore";

export default function JavaTab() {
  const scope = useScope();
  const java = createSettingsStore("java");
  const [bounds, setBounds] = createSignal(DEFAULT_BOUNDS);

  getSysInfo().then(
    (answer) => {
      const found = boundsFor(answer);
      if (!scope.alive || found === null) return;
      setBounds(found);
      const capped = cappedToMemory(java.record(), found);
      if (capped !== java.record()) java.replace(capped);
    },
    (e) => console.error("Failed to get system info:", errorText(e)),
  );

  // The slider shows the stored value, also when the change was corrected.
  const slide = (apply: (value: number) => void, shown: () => number) => (e: InputEvent) => {
    const el = e.currentTarget as HTMLInputElement;
    apply(Number(el.value));
    el.value = String(shown());
  };

  const memoryRow = (name: string, max: () => number, value: () => number, onInput: (e: InputEvent) => void) => (
    <div class="slider-row">
      <input
        type="range"
        class="memory-slider"
        name={name}
        min={RAM_STEP}
        step={RAM_STEP}
        max={max()}
        value={value()}
        onInput={onInput}
      />
      <span class="slider-value">{value()}MB</span>
    </div>
  );

  return (
    <div class="settings-tab" data-tab="java">
      <h2 class="tab-title">Configuración de Java</h2>
      <p class="tab-description">
        Ajustes de memoria y entorno de ejecución para Minecraft. Java se descarga automáticamente según la versión del
        modpack.
      </p>

      <section class="settings-group">
        <div class="group-label">Memoria RAM Máxima ({java.record().ramMax} MB)</div>
        <p class="group-text">Cantidad máxima de memoria que el juego puede usar.</p>
        {memoryRow(
          "ramMax",
          () => bounds().systemMemory,
          () => java.record().ramMax,
          slide(
            (v) => java.replace(withRamMax(java.record(), v)),
            () => java.record().ramMax,
          ),
        )}
      </section>

      <section class="settings-group">
        <div class="group-label">Memoria RAM Mínima ({java.record().ramMin} MB)</div>
        <p class="group-text">Cantidad inicial reservada al abrir el juego.</p>
        {memoryRow(
          "ramMin",
          () => bounds().minUpper,
          () => java.record().ramMin,
          slide(
            (v) => java.replace(withRamMin(java.record(), v)),
            () => java.record().ramMin,
          ),
        )}
      </section>

      <section class="settings-group">
        <div class="group-label">Argumentos JVM</div>
        <p class="group-text">Opciones avanzadas para optimizar el rendimiento de la máquina virtual de Java.</p>
        <textarea
          class="text-input jvm-args"
          name="jvmArgs"
          value={java.record().jvmArgs}
          onInput={(e) => java.set("jvmArgs", e.currentTarget.value)}
        />
        <button class="restore-button" onClick={() => java.set("jvmArgs", G1_JVM_ARGS)}>
          Restaurar por defecto
        </button>
      </section>
    </div>
  );
}
