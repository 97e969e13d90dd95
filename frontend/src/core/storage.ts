// Everything the page keeps between runs, in the web view's local storage:
// the keys, their formats, the readers (with their defaults and their
// handling of values they cannot read) and the writers. Keys are never removed.

export const KEYS = {
  setupDone: "vt_setup_done",
  selectedModpackId: "selectedModpackId",
  disabledOptionalMods: "disabledOptionalMods",
  enabledOptionalMods: "enabledOptionalMods",
  mcSettings: "vt_mc_settings",
  javaSettings: "vt_java_settings",
  launcherSettings: "vt_launcher_settings",
  snakeHighscore: "vt_snake_highscore",
} as const;

export interface McSettings {
  resolutionWidth: number;
  resolutionHeight: number;
  fullscreen: boolean;
  autoConnect: boolean;
  allowUserMods: boolean;
  [extra: string]: unknown;
}

export interface JavaSettings {
  ramMin: number;
  ramMax: number;
  jvmArgs: string;
  /** Sent by the launch only; the core does not read it. */
  javaPath?: string;
  [extra: string]: unknown;
}

export interface LauncherSettings {
  gameDirectory: string;
  [extra: string]: unknown;
}

export const G1_JVM_ARGS =
  "-XX:+UnlockExperimentalVMOptions -XX:+UseG1GC -XX:G1NewSizePercent=20 -XX:G1ReservePercent=20 -XX:MaxGCPauseMillis=50 -XX:G1HeapRegionSize=32M";

export const DEFAULT_GAME_DIRECTORY = "%appdata%/.vantorine";

const MC_DEFAULTS: McSettings = {
  resolutionWidth: 1280,
  resolutionHeight: 720,
  fullscreen: false,
  autoConnect: true,
  allowUserMods: false,
};

const LAUNCHER_DEFAULTS: LauncherSettings = { gameDirectory: DEFAULT_GAME_DIRECTORY };

/** Defaults of the settings page's tabs (and what they store on opening). */
export const SETTINGS_PAGE_DEFAULTS = {
  mc: MC_DEFAULTS,
  java: { ramMin: 4096, ramMax: 8192, jvmArgs: G1_JVM_ARGS } as JavaSettings,
  launcher: LAUNCHER_DEFAULTS,
} as const;

/** Defaults of the main page's launch; they apply only while a key is absent. */
export const LAUNCH_DEFAULTS = {
  mc: MC_DEFAULTS,
  java: { ramMin: 512, ramMax: 2048, javaPath: "", jvmArgs: G1_JVM_ARGS } as JavaSettings,
  launcher: LAUNCHER_DEFAULTS,
} as const;

type RecordKind = "mc" | "java" | "launcher";
type RecordOf<K extends RecordKind> = K extends "mc" ? McSettings : K extends "java" ? JavaSettings : LauncherSettings;

const RECORD_KEYS: Record<RecordKind, string> = {
  mc: KEYS.mcSettings,
  java: KEYS.javaSettings,
  launcher: KEYS.launcherSettings,
};

function storage(): Storage {
  return globalThis.localStorage;
}

/** The stored text, with an empty text counted as absent. */
function readText(key: string): string | null {
  const value = storage().getItem(key);
  return value === null || value === "" ? null : value;
}

function isPlainObject(v: unknown): v is Record<string, unknown> {
  return v !== null && typeof v === "object" && !Array.isArray(v);
}

/** Stored keys win, missing ones take the defaults, extra ones stay. */
function overDefaults<T extends object>(defaults: T, stored: unknown): T {
  return isPlainObject(stored) ? ({ ...defaults, ...stored } as T) : { ...defaults };
}

// ---- first-run flag ----

/** Only the exact text "true" counts as set. */
export function readSetupDone(): boolean {
  return storage().getItem(KEYS.setupDone) === "true";
}

export function writeSetupDone(): void {
  storage().setItem(KEYS.setupDone, "true");
}

// ---- chosen modpack and optional entries ----

/** The chosen modpack's id as stored (any text), or null when absent. */
export function readSelectedModpackId(): string | null {
  return storage().getItem(KEYS.selectedModpackId);
}

export function writeSelectedModpackId(id: string): void {
  storage().setItem(KEYS.selectedModpackId, id);
}

function idList(value: unknown): string[] {
  return (value as unknown[]).filter((id): id is string => typeof id === "string");
}

/** The settings tabs' read: unreadable values give an empty set. */
export function readDisabledOptionalMods(): string[] {
  const text = readText(KEYS.disabledOptionalMods);
  if (text === null) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (e) {
    console.error("Failed to read disabledOptionalMods", e);
    return [];
  }
  return Array.isArray(parsed) ? idList(parsed) : [];
}

// The launch's reads of the id lists: a value that is not JSON throws the
// parser's error, a value that is not a list a TypeError naming the key.
function readIdListForLaunch(key: string): string[] {
  const text = readText(key);
  if (text === null) return [];
  const parsed: unknown = JSON.parse(text);
  if (!Array.isArray(parsed)) throw new TypeError(`${key} is not a list`);
  return idList(parsed);
}

/** The launch's read: throws on an unreadable value (the launch then falls back). */
export function readDisabledOptionalModsForLaunch(): string[] {
  return readIdListForLaunch(KEYS.disabledOptionalMods);
}

/** The launch's fallback list: throws on an unreadable value (the launch fails). */
export function readEnabledOptionalMods(): string[] {
  return readIdListForLaunch(KEYS.enabledOptionalMods);
}

export function writeDisabledOptionalMods(ids: Iterable<string>): void {
  storage().setItem(KEYS.disabledOptionalMods, JSON.stringify([...ids]));
}

export function writeEnabledOptionalMods(ids: Iterable<string>): void {
  storage().setItem(KEYS.enabledOptionalMods, JSON.stringify([...ids]));
}

// ---- settings records ----

/**
 * The launch's read of one settings record over the launch defaults. A value
 * that is not JSON throws the parser's error and is left as it is.
 */
export function readLaunchRecord<K extends RecordKind>(kind: K): RecordOf<K> {
  const defaults = LAUNCH_DEFAULTS[kind] as RecordOf<K>;
  const text = readText(RECORD_KEYS[kind]);
  if (text === null) return { ...defaults };
  return overDefaults(defaults, JSON.parse(text));
}

/** All three records the launch sends. Throws like readLaunchRecord. */
export function readLaunchSettings(): {
  mcSettings: McSettings;
  javaSettings: JavaSettings;
  launcherSettings: LauncherSettings;
} {
  return {
    mcSettings: readLaunchRecord("mc"),
    javaSettings: readLaunchRecord("java"),
    launcherSettings: readLaunchRecord("launcher"),
  };
}

/**
 * The settings page's opening of a record: laid over the settings page's
 * defaults (an unreadable value gives the defaults) and written back whole.
 */
export function openSettingsRecord<K extends RecordKind>(kind: K): RecordOf<K> {
  const defaults = SETTINGS_PAGE_DEFAULTS[kind] as RecordOf<K>;
  const text = readText(RECORD_KEYS[kind]);
  let record: RecordOf<K> = { ...defaults };
  if (text !== null) {
    try {
      record = overDefaults(defaults, JSON.parse(text));
    } catch (e) {
      console.error(`Failed to read ${RECORD_KEYS[kind]}, using defaults`, e);
    }
  }
  saveSettingsRecord(kind, record);
  return record;
}

export function saveSettingsRecord<K extends RecordKind>(kind: K, record: RecordOf<K>): void {
  storage().setItem(RECORD_KEYS[kind], JSON.stringify(record));
}

// ---- mini-game ----

/** A text that begins with decimal digits reads as their integer; anything else 0. */
export function readSnakeHighscore(): number {
  const match = /^\d+/.exec(storage().getItem(KEYS.snakeHighscore) ?? "");
  return match ? Number.parseInt(match[0], 10) : 0;
}

export function writeSnakeHighscore(score: number): void {
  storage().setItem(KEYS.snakeHighscore, String(Math.trunc(score)));
}
