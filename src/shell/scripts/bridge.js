// The page's way into the core, injected before any page script of a window
// that holds grants. The shell fills in the window's key and its origin.
(function () {
  "use strict";
  if (
    window.__VANTORINE__ ||
    !window.webkit ||
    !window.webkit.messageHandlers ||
    !window.webkit.messageHandlers.vantorine
  )
    return;
  if (location.protocol + "//" + location.host !== "@ORIGIN@") return;
  var port = window.webkit.messageHandlers.vantorine;
  var key = "@KEY@";
  var nextId = 1;
  var pending = new Map();
  var listeners = new Map();
  var channels = new Map();

  function send(message) {
    message.key = key;
    port.postMessage(JSON.stringify(message));
  }
  function errorText(e) {
    return typeof e === "string" ? e : String(e && e.message ? e.message : e);
  }
  function request(message, onOk) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      message.id = id;
      pending.set(id, {
        resolve: function (v) {
          resolve(onOk ? onOk(id, v) : v);
        },
        reject: reject,
      });
      try {
        send(message);
      } catch (e) {
        pending.delete(id);
        reject(errorText(e));
      }
    });
  }
  function invoke(cmd, args) {
    return request({ kind: "invoke", cmd: String(cmd), args: args === undefined || args === null ? {} : args });
  }
  function listen(event, handler) {
    event = String(event);
    return request({ kind: "listen", event: event }, function (id) {
      listeners.set(id, { event: event, handler: handler });
      return id;
    });
  }
  function unlisten(event, id) {
    listeners.delete(id);
    return request({ kind: "unlisten", event: String(event), listener: id }, function () {
      return undefined;
    });
  }
  // The core numbers a channel's messages from 0; one that arrives early is
  // held until those before it came, and the end notice closes the channel.
  function channel(onmessage) {
    var id = nextId++;
    channels.set(id, { handler: onmessage, next: 0, held: new Map() });
    return id;
  }
  function later(e) {
    setTimeout(function () {
      throw e;
    }, 0);
  }

  var bridge = {
    invoke: invoke,
    listen: listen,
    unlisten: unlisten,
    channel: channel,
    __reply: function (id, ok, value) {
      var p = pending.get(id);
      if (!p) return;
      pending.delete(id);
      if (ok) p.resolve(value);
      else p.reject(errorText(value));
    },
    __event: function (name, payload) {
      listeners.forEach(function (l) {
        if (l.event !== name) return;
        try {
          l.handler(payload);
        } catch (e) {
          later(e);
        }
      });
    },
    __channel: function (id, wire) {
      var c = channels.get(id);
      if (!c || !wire || typeof wire.index !== "number" || wire.index < c.next) return;
      c.held.set(wire.index, wire);
      while (c.held.has(c.next)) {
        var m = c.held.get(c.next);
        c.held.delete(c.next);
        c.next++;
        if (m.end) {
          channels.delete(id);
          return;
        }
        try {
          c.handler(m.message);
        } catch (e) {
          later(e);
        }
      }
    },
    __channel_close: function (id) {
      channels.delete(id);
    },
  };
  Object.defineProperty(window, "__VANTORINE__", { value: Object.freeze(bridge), writable: false, configurable: false });

  // Drag region: a primary press on a marked element (the element itself)
  // moves the window; a double press toggles maximised size.
  document.addEventListener(
    "mousedown",
    function (e) {
      if (e.button !== 0 || !(e.target instanceof Element)) return;
      var mark = e.target.getAttribute("data-vt-drag-region");
      if (mark === null || mark === "false") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      invoke(e.detail >= 2 ? "plugin:window|internal_toggle_maximize" : "plugin:window|start_dragging").catch(
        function () {},
      );
    },
    true,
  );
})();
