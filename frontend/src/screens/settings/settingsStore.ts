// One stored settings record for the life of a tab: read over the settings
// page's defaults and written back when the tab opens, then written whole
// after every change.

import { createSignal, type Accessor } from "solid-js";
import {
  openSettingsRecord,
  saveSettingsRecord,
  type JavaSettings,
  type LauncherSettings,
  type McSettings,
} from "../../core/storage";

interface Records {
  mc: McSettings;
  java: JavaSettings;
  launcher: LauncherSettings;
}

export interface SettingsStore<R> {
  record: Accessor<R>;
  /** Replaces one field and stores the whole record. */
  set<F extends keyof R>(field: F, value: R[F]): void;
  /** Replaces the record and stores it. */
  replace(next: R): void;
}

export function createSettingsStore<K extends keyof Records>(kind: K): SettingsStore<Records[K]> {
  const [record, setRecord] = createSignal<Records[K]>(openSettingsRecord(kind) as Records[K], { equals: false });
  const replace = (next: Records[K]) => {
    saveSettingsRecord(kind, next as Parameters<typeof saveSettingsRecord<K>>[1]);
    setRecord(() => next);
  };
  return {
    record,
    replace,
    set: (field, value) => replace({ ...record(), [field]: value }),
  };
}
