// The lifetime of one showing of a screen. Everything a screen starts
// (core listeners, timers, window listeners) goes through its scope, which
// stops it all when the screen is left - also what is started only after an
// await, when the screen may already be gone.

import { onCleanup } from "solid-js";
import { listen, type CoreEvent, type Unlisten } from "./bridge";

export interface Scope {
  /** False once the screen was left; check it after every await. */
  readonly alive: boolean;
  /** Runs `fn` when the screen is left (at once if it already was). */
  onDispose(fn: () => void): void;
  /** Listens to a core event for the life of the screen. */
  listen<T>(event: string, handler: (e: CoreEvent<T>) => void): Promise<void>;
  setInterval(fn: () => void, ms: number): number | undefined;
  setTimeout(fn: () => void, ms: number): number | undefined;
  clearTimer(id: number | undefined): void;
  /** A window-level DOM listener for the life of the screen. */
  onWindow<K extends keyof WindowEventMap>(
    type: K,
    fn: (e: WindowEventMap[K]) => void,
    options?: AddEventListenerOptions,
  ): void;
  dispose(): void;
}

export function createScope(): Scope {
  let alive = true;
  const cleanups = new Set<() => void>();
  const timers = new Set<number>();

  const add = (fn: () => void) => {
    if (alive) cleanups.add(fn);
    else fn();
  };

  const scope: Scope = {
    get alive() {
      return alive;
    },
    onDispose: add,
    async listen<T>(event: string, handler: (e: CoreEvent<T>) => void) {
      if (!alive) return;
      const stop: Unlisten = await listen<T>(event, (e) => {
        if (alive) handler(e);
      });
      add(stop);
    },
    setInterval(fn, ms) {
      if (!alive) return undefined;
      const id = window.setInterval(fn, ms);
      timers.add(id);
      return id;
    },
    setTimeout(fn, ms) {
      if (!alive) return undefined;
      const id = window.setTimeout(() => {
        timers.delete(id);
        fn();
      }, ms);
      timers.add(id);
      return id;
    },
    clearTimer(id) {
      if (id === undefined) return;
      window.clearTimeout(id);
      window.clearInterval(id);
      timers.delete(id);
    },
    onWindow(type, fn, options) {
      if (!alive) return;
      window.addEventListener(type, fn as EventListener, options);
      add(() => window.removeEventListener(type, fn as EventListener, options));
    },
    dispose() {
      if (!alive) return;
      alive = false;
      for (const id of timers) {
        window.clearTimeout(id);
        window.clearInterval(id);
      }
      timers.clear();
      for (const fn of cleanups) {
        try {
          fn();
        } catch (e) {
          console.error("Screen cleanup failed:", e);
        }
      }
      cleanups.clear();
    },
  };
  return scope;
}

/** A scope tied to the current component: disposed when it is. */
export function useScope(): Scope {
  const scope = createScope();
  onCleanup(() => scope.dispose());
  return scope;
}
