// Scripted stand-in for the shell's injected object (added before any page
// script). window.__FAKE_CORE_SETUP__ = { responses: { cmd: {ok} | {error} | {hold: true} } }.
// A held command waits until __fake.release(cmd, {ok} | {error}); __fake.respond(cmd, r)
// changes a command's answer from then on.
// A pending call (one per command) waits for window.__fake.settle(cmd, {ok} | {error});
// channel messages are sent with window.__fake.send(channelId, message).
(() => {
  const setup = window.__FAKE_CORE_SETUP__ || {};
  const responses = setup.responses || {};
  const calls = [];
  const listeners = new Map();
  const channels = new Map();
  const held = new Map();
  const pending = new Map();
  let nextId = 1;

  const core = {
    invoke(cmd, args) {
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? {})) });
      const r = responses[cmd];
      if (r && r.hold) {
        return new Promise((resolve, reject) => {
          if (!held.has(cmd)) held.set(cmd, []);
          held.get(cmd).push({ resolve, reject });
        });
      }
      if (r && r.pending) return new Promise((resolve, reject) => pending.set(cmd, { resolve, reject }));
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
    listenedEvents: () => [...listeners.values()].map((l) => l.event),
    respond(cmd, r) {
      responses[cmd] = r;
    },
    release(cmd, r) {
      const waiting = held.get(cmd) || [];
      held.delete(cmd);
      for (const w of waiting)
        if ("error" in r) w.reject(r.error);
        else w.resolve(r.ok);
      return waiting.length;
    },
    send(id, message) {
      const handler = channels.get(id);
      if (handler) handler(message);
    },
    settle(cmd, outcome) {
      const p = pending.get(cmd);
      if (!p) return false;
      pending.delete(cmd);
      if ("error" in outcome) p.reject(outcome.error);
      else p.resolve(outcome.ok);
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
