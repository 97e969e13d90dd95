// Scripted stand-in for the shell's injected object (added before any page
// script). window.__FAKE_CORE_SETUP__ = { responses: { cmd: {ok} | {error} } }.
(() => {
  const setup = window.__FAKE_CORE_SETUP__ || {};
  const responses = setup.responses || {};
  const calls = [];
  const listeners = new Map();
  const channels = new Map();
  const held = [];
  let nextId = 1;

  const core = {
    invoke(cmd, args) {
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? {})) });
      const r = responses[cmd];
      if (r && "hold" in r) return new Promise((resolve, reject) => held.push({ cmd, resolve, reject }));
      if (r && "error" in r) return Promise.reject(r.error);
      if (r && "ok" in r) return Promise.resolve(r.ok);
      if (cmd.startsWith("plugin:")) return Promise.resolve(null);
      return Promise.reject(`Command ${cmd} not found`);
    },
    listen(event, handler) {
      const id = nextId++;
      listeners.set(id, { event, handler });
      return Promise.resolve(id);
    },
    unlisten(_event, id) {
      listeners.delete(id);
      return Promise.resolve();
    },
    channel(onmessage) {
      const id = nextId++;
      channels.set(id, onmessage);
      return id;
    },
  };
  Object.defineProperty(window, "__VANTORINE__", { value: core });

  window.__fake = {
    calls,
    emit(event, payload) {
      for (const l of listeners.values()) if (l.event === event) l.handler(payload);
    },
    listenerCount: () => listeners.size,
    // Changes a command's answer from now on ({ hold: true } keeps calls open).
    respond(cmd, r) {
      responses[cmd] = r;
    },
    // Settles the oldest open call of a held command with { ok } or { error }.
    release(cmd, r) {
      const i = held.findIndex((h) => h.cmd === cmd);
      if (i < 0) return false;
      const [h] = held.splice(i, 1);
      if ("error" in r) h.reject(r.error);
      else h.resolve(r.ok);
      return true;
    },
  };

  // The shell's drag-region handling: a primary press on a marked element
  // itself drags the window, a double press toggles maximised size.
  document.addEventListener(
    "mousedown",
    (e) => {
      const t = e.target;
      if (e.button !== 0 || !(t instanceof Element)) return;
      const mark = t.getAttribute("data-vt-drag-region");
      if (mark === null || mark === "false") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      core.invoke(e.detail >= 2 ? "plugin:window|internal_toggle_maximize" : "plugin:window|start_dragging");
    },
    true,
  );
})();
