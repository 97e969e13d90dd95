// Small stand-ins for the browser globals the pure modules touch.
import type { InjectedCore } from "../../src/core/bridge";

export class MemoryStorage implements Storage {
  private items = new Map<string, string>();
  get length() {
    return this.items.size;
  }
  clear() {
    this.items.clear();
  }
  getItem(key: string) {
    return this.items.has(key) ? this.items.get(key)! : null;
  }
  key(i: number) {
    return [...this.items.keys()][i] ?? null;
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  setItem(key: string, value: string) {
    this.items.set(key, String(value));
  }
}

export function installStorage(): MemoryStorage {
  const storage = new MemoryStorage();
  (globalThis as any).localStorage = storage;
  return storage;
}

export interface FakeCore extends InjectedCore {
  calls: { cmd: string; args: unknown }[];
  listeners: Map<number, { event: string; handler: (payload: unknown) => void }>;
  unlistened: number[];
  emit(event: string, payload: unknown): void;
  /** Makes listen() wait until the returned function is called. */
  holdListen(): () => void;
  answer: (cmd: string, args: unknown) => Promise<unknown>;
}

export function createFakeCore(): FakeCore {
  let nextId = 1;
  let hold: Promise<void> | null = null;
  const core: FakeCore = {
    calls: [],
    listeners: new Map(),
    unlistened: [],
    answer: () => Promise.resolve(null),
    invoke(cmd, args) {
      core.calls.push({ cmd, args });
      return core.answer(cmd, args);
    },
    async listen(event, handler) {
      if (hold) await hold;
      const id = nextId++;
      core.listeners.set(id, { event, handler });
      return id;
    },
    async unlisten(_event, id) {
      core.unlistened.push(id);
      core.listeners.delete(id);
    },
    channel() {
      return nextId++;
    },
    emit(event, payload) {
      for (const l of core.listeners.values()) if (l.event === event) l.handler(payload);
    },
    holdListen() {
      let release!: () => void;
      hold = new Promise((r) => (release = r));
      return () => {
        hold = null;
        release();
      };
    },
  };
  return core;
}

/** A window with timers, DOM listeners and the injected core. */
export function installWindow(core?: InjectedCore) {
  const target = new EventTarget();
  const win = {
    __VANTORINE__: core,
    setTimeout: (fn: () => void, ms: number) => globalThis.setTimeout(fn, ms),
    clearTimeout: (id: number) => globalThis.clearTimeout(id),
    setInterval: (fn: () => void, ms: number) => globalThis.setInterval(fn, ms),
    clearInterval: (id: number) => globalThis.clearInterval(id),
    addEventListener: target.addEventListener.bind(target),
    removeEventListener: target.removeEventListener.bind(target),
    dispatchEvent: target.dispatchEvent.bind(target),
  };
  (globalThis as any).window = win;
  return win;
}
