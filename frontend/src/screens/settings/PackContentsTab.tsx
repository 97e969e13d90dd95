// The body shared by the Mods and Resource Packs tabs: the modpack chooser,
// then the chosen pack's optional entries (with their switches) and its
// required ones. Texts from the server and from Modrinth are shown as text.

import { For, Show, type JSX } from "solid-js";
import type { ModrinthDetails } from "../../api/modrinth";
import type { ModInfo } from "../../api/server";
import ModpackChooser from "../../components/ModpackChooser";
import ToggleSwitch from "../../components/ToggleSwitch";
import { entriesOfKind, entryName, type EntryKind } from "../../core/modpacks";
import { useScope } from "../../core/scope";
import { createPackContents } from "./packContents";

export interface PackTabTexts {
  kind: EntryKind;
  tab: string;
  heading: string;
  description: string;
  loading: string;
  optionalTitle: string;
  optionalText: string;
  optionalEmpty: string;
  requiredTitle: string;
  requiredText: string;
  emoji: string;
}

function EntryIcon(props: { details?: ModrinthDetails; emoji: string }) {
  return (
    <div class="entry-icon">
      <Show when={props.details?.icon_url} fallback={<span class="entry-emoji">{props.emoji}</span>}>
        {(url) => <img src={url()} alt="" />}
      </Show>
    </div>
  );
}

function EntryText(props: { item: ModInfo; details?: ModrinthDetails; withDescription: boolean }) {
  return (
    <div class="entry-text">
      <div class="entry-title">{props.details ? props.details.title : entryName(props.item)}</div>
      <Show when={props.details}>{(d) => <div class="entry-author">por {d().author}</div>}</Show>
      <Show when={props.withDescription}>
        <div class="entry-description">{props.details?.description ?? props.item.filename}</div>
      </Show>
    </div>
  );
}

export default function PackContentsTab(props: { texts: PackTabTexts; headerAction?: JSX.Element }) {
  const scope = useScope();
  const t = props.texts;
  const pack = createPackContents(scope, t.kind);
  const groups = () => entriesOfKind(pack.items(), t.kind);

  return (
    <div class="settings-tab" data-tab={t.tab}>
      <div class="tab-heading-row">
        <div>
          <h2 class="tab-title">{t.heading}</h2>
          <p class="tab-description">{t.description}</p>
        </div>
        {props.headerAction}
      </div>

      <ModpackChooser modpacks={pack.modpacks()} selectedId={pack.selectedId()} onSelect={pack.choose} />

      <Show when={!pack.loading()} fallback={<p class="tab-loading">{t.loading}</p>}>
        <section class="settings-group">
          <div class="group-label">
            {t.optionalTitle} ({groups().optional.length})
          </div>
          <p class="group-text">{t.optionalText}</p>
          <Show when={groups().optional.length > 0} fallback={<p class="entries-empty">{t.optionalEmpty}</p>}>
            <div class="optional-entries">
              <For each={groups().optional}>
                {(item) => (
                  <div class="optional-entry" data-entry-id={item.id}>
                    <EntryIcon details={pack.details[item.id]} emoji={t.emoji} />
                    <EntryText item={item} details={pack.details[item.id]} withDescription />
                    <ToggleSwitch
                      label={entryName(item)}
                      checked={pack.isOn(item.id)}
                      onChange={() => pack.toggle(item.id)}
                    />
                  </div>
                )}
              </For>
            </div>
          </Show>
        </section>

        <section class="settings-group">
          <div class="group-label">
            {t.requiredTitle} ({groups().required.length})
          </div>
          <p class="group-text">{t.requiredText}</p>
          <div class="required-entries">
            <For each={groups().required}>
              {(item) => (
                <div class="required-entry" data-entry-id={item.id}>
                  <EntryIcon details={pack.details[item.id]} emoji={t.emoji} />
                  <EntryText item={item} details={pack.details[item.id]} withDescription={false} />
                </div>
              )}
            </For>
          </div>
        </section>
      </Show>
    </div>
  );
}
