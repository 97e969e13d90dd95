// The page's only door to the native core: the object the shell injects as
// `window.__VANTORINE__` before any page script runs. Everything else of the
// page goes through the functions here (or the typed wrappers in src/api/).

/** What the shell injects. */
export interface InjectedCore {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<void>;
  channel(onmessage: (msg: unknown) => void): number;
}

declare global {
  interface Window {
    __VANTORINE__?: InjectedCore;
  }
}

/** Rejection text when the page runs outside the launcher's window. */
export const NO_CORE = "The launcher core is not available";

function core(): InjectedCore | undefined {
  return typeof window === "undefined" ? undefined : window.__VANTORINE__;
}

/** The core rejects with plain text; anything else is turned into text too. */
export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  try {
    return JSON.stringify(reason) ?? String(reason);
  } catch {
    return String(reason);
  }
}

/** A message channel for commands that report progress (the update download). */
export class Channel<T = unknown> {
  readonly id: number;

  constructor(onmessage: (msg: T) => void) {
    const c = core();
    if (!c) throw new Error(NO_CORE);
    this.id = c.channel((msg) => onmessage(msg as T));
  }

  toJSON(): { __channel: number } {
    return { __channel: this.id };
  }
}

// Channels travel as {"__channel": id}; everything else is passed as it is.
function wireArgs(value: unknown): unknown {
  if (value instanceof Channel) return value.toJSON();
  if (Array.isArray(value)) return value.map(wireArgs);
  if (value !== null && typeof value === "object" && Object.getPrototypeOf(value) === Object.prototype) {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) out[k] = wireArgs(v);
    return out;
  }
  return value;
}

/**
 * Calls a launcher command or a shell operation ("plugin:<area>|<op>").
 * Resolves with the JSON result; rejects with the error text (a string).
 */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const c = core();
  if (!c) return Promise.reject(NO_CORE);
  let pending: Promise<unknown>;
  try {
    pending = c.invoke(cmd, wireArgs(args) as Record<string, unknown>);
  } catch (e) {
    return Promise.reject(errorText(e));
  }
  return Promise.resolve(pending).then(
    (value) => value as T,
    (reason) => Promise.reject(errorText(reason)),
  );
}

/** One delivery of a core event. */
export interface CoreEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type Unlisten = () => void;

/**
 * Listens to a core event. Resolves with the function that stops listening
 * (safe to call more than once).
 */
export async function listen<T = unknown>(event: string, handler: (e: CoreEvent<T>) => void): Promise<Unlisten> {
  const c = core();
  if (!c) throw NO_CORE;
  let id = -1;
  let active = true;
  try {
    id = await c.listen(event, (payload) => {
      if (active) handler({ event, id, payload: payload as T });
    });
  } catch (e) {
    throw errorText(e);
  }
  return () => {
    if (!active) return;
    active = false;
    Promise.resolve(c.unlisten(event, id)).catch((e) =>
      console.error("Failed to stop listening to", event, errorText(e)),
    );
  };
}

// ---- window operations on the page's own window ----

export const minimizeWindow = () => invoke<void>("plugin:window|minimize");
export const toggleMaximizeWindow = () => invoke<void>("plugin:window|toggle_maximize");
export const closeWindow = () => invoke<void>("plugin:window|close");
export const isWindowMaximized = () => invoke<boolean>("plugin:window|is_maximized");
export const centerWindow = () => invoke<void>("plugin:window|center");
export const setWindowSize = (width: number, height: number) => invoke<void>("plugin:window|set_size", { width, height });
export const setWindowFullscreen = (fullscreen: boolean) => invoke<void>("plugin:window|set_fullscreen", { fullscreen });
export const setWindowResizable = (resizable: boolean) => invoke<void>("plugin:window|set_resizable", { resizable });

// ---- dialogs ----

/** Native message box; the page goes on at once without waiting for it. */
export function alert(message: string): void {
  invoke("plugin:dialog|message", { message }).catch((e) => console.error("Failed to show message box:", e));
}

/** Native OK/cancel box; resolves true for OK. */
export function confirm(message: string): Promise<boolean> {
  return invoke<unknown>("plugin:dialog|confirm", { message }).then((answer) => answer === true);
}

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
  filters?: { name: string; extensions: string[] }[];
}

/** Native file or folder chooser: the chosen path(s), or null when cancelled. */
export function openDialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke<string | string[] | null>("plugin:dialog|open", { ...options }).then((v) => v ?? null);
}

// ---- opening addresses ----

/** True for addresses the page may hand to the system browser. */
export function isWebAddress(url: string): boolean {
  try {
    const { protocol } = new URL(url);
    return protocol === "http:" || protocol === "https:";
  } catch {
    return false;
  }
}

/**
 * Opens a web address with the system's default program (the shell's open).
 * Only http and https addresses are handed on: links may come from outside.
 */
export function openUrl(url: string): Promise<void> {
  if (!isWebAddress(url)) return Promise.reject("Refused to open a non-web address");
  return invoke<void>("plugin:shell|open", { path: url });
}
