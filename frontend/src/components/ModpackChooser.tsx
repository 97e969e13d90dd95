// The server's modpacks as cards to choose from. The settings page shows
// them in its "Modpack Activo" box (two columns, the new mark taken from
// `isNew` or `isnew`); the first-run wizard shows the tall cards of its
// first step (only `isNew` marks a new pack). Texts from the server are
// shown as text.

import { For, Show } from "solid-js";
import { modpackThumbnailUrl, type ModpackListEntry } from "../api/server";
import { hasThumbnail, isNewModpack, modpackName } from "../core/modpacks";
import "./ModpackChooser.css";

export type ModpackChooserVariant = "settings" | "wizard";

export interface ModpackChooserProps {
  modpacks: readonly ModpackListEntry[];
  /** Id of the chosen pack; empty text for none. */
  selectedId: string;
  onSelect(id: string): void;
  /** "settings" (the default) or "wizard". */
  variant?: ModpackChooserVariant;
}

function javaLine(entry: ModpackListEntry) {
  return (
    <>
      {`Java ${entry.javaVersion ?? ""} `}
      <Show when={entry.isDefault === true}>• Recomendado</Show>
    </>
  );
}

function NewRibbon() {
  return (
    <div class="new-ribbon" aria-hidden="true">
      <span>¡NUEVO!</span>
    </div>
  );
}

function SettingsCard(props: { entry: ModpackListEntry; active: boolean; onSelect(): void }) {
  const isNew = () => isNewModpack(props.entry);
  return (
    <div
      class="pack-card"
      classList={{ "pack-active": props.active, "is-new-pack": isNew() }}
      data-pack-id={props.entry.id}
      onClick={() => props.onSelect()}
    >
      <Show when={isNew()}>
        <NewRibbon />
      </Show>
      <div class="pack-thumb">
        <Show when={hasThumbnail(props.entry)} fallback={<span class="pack-emoji">📦</span>}>
          <img src={modpackThumbnailUrl(props.entry.id)} alt={modpackName(props.entry)} />
        </Show>
      </div>
      <div class="pack-info">
        <div class="pack-name">{modpackName(props.entry)}</div>
        <Show when={typeof props.entry.description === "string" && props.entry.description !== ""}>
          <div class="pack-desc">{props.entry.description}</div>
        </Show>
        <div class="pack-meta">{javaLine(props.entry)}</div>
      </div>
    </div>
  );
}

function WizardCard(props: { entry: ModpackListEntry; active: boolean; onSelect(): void }) {
  const isNew = () => isNewModpack(props.entry, false);
  return (
    <div
      class="modpack-card"
      classList={{ active: props.active, "is-new-pack": isNew() }}
      data-pack-id={props.entry.id}
      onClick={() => props.onSelect()}
    >
      <Show when={isNew()}>
        <NewRibbon />
      </Show>
      <div class="modpack-card-thumb">
        <Show when={hasThumbnail(props.entry)} fallback={<span class="pack-emoji">📦</span>}>
          <img src={modpackThumbnailUrl(props.entry.id)} alt={props.entry.name ?? ""} />
        </Show>
      </div>
      <h3>{modpackName(props.entry)}</h3>
      <p class="modpack-card-meta">{javaLine(props.entry)}</p>
    </div>
  );
}

export default function ModpackChooser(props: ModpackChooserProps) {
  const cards = (Card: typeof SettingsCard, gridClass: string) => (
    <div class={gridClass}>
      <For each={props.modpacks}>
        {(entry) => (
          <Card entry={entry} active={entry.id === props.selectedId} onSelect={() => props.onSelect(entry.id)} />
        )}
      </For>
    </div>
  );

  return (
    <Show
      when={props.variant === "wizard"}
      fallback={
        <div class="modpack-chooser">
          <h3 class="modpack-chooser-title">Modpack Activo</h3>
          <p class="modpack-chooser-text">Selecciona qué modpack usará el launcher al jugar.</p>
          <Show when={props.modpacks.length === 0}>
            <p class="modpack-chooser-loading">Cargando modpacks…</p>
          </Show>
          {cards(SettingsCard, "pack-grid")}
        </div>
      }
    >
      {cards(WizardCard, "modpack-grid")}
    </Show>
  );
}
