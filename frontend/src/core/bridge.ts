// The page's only door to the native core: the object the shell injects as
// `window.__VANTORINE__` before any page script runs. Everything else of the
// page reaches it through the typed wrappers in src/api/, the only importers.

import { errorText } from "./errorText";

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
