// Scripts of the dialog, shell and opener areas, run after the bridge.
(function () {
  "use strict";
  var bridge = window.__VANTORINE__;
  if (!bridge) return;
  function ignore() {}

  // Dialogs: alert does not wait for the box; confirm answers a promise.
  window.alert = function (message) {
    bridge.invoke("plugin:dialog|message", { message: message === undefined ? "" : String(message) }).catch(ignore);
  };
  window.confirm = function (message) {
    return bridge.invoke("plugin:dialog|confirm", { message: message === undefined ? "" : String(message) });
  };

  // File inputs: the shell's chooser filters by the accept list of the
  // input being opened, which WebKit gives it only in part.
  window.addEventListener(
    "click",
    function (e) {
      var t = e.target;
      if (t instanceof HTMLInputElement && t.type === "file") window.__vtFileAccept = t.accept;
    },
    true,
  );

  // Shell links: a "_blank" link to the web, mail or telephone opens outside.
  function onBodyClick(e) {
    var el = e.target;
    while (el && el.nodeType === 1 && el.tagName !== "A") el = el.parentElement;
    if (!el || el.nodeType !== 1) return;
    var href = el.href;
    if (!href || el.target !== "_blank") return;
    if (!/^(https?:\/\/|mailto:|tel:)/.test(href)) return;
    bridge.invoke("plugin:shell|open", { path: href }).catch(ignore);
    e.preventDefault();
  }
  function watchBody() {
    if (document.body) document.body.addEventListener("click", onBodyClick);
  }
  if (document.body) watchBody();
  else document.addEventListener("DOMContentLoaded", watchBody);

  // Opener links: Ctrl- or Shift-clicks and "_blank" links nobody handled.
  window.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var path = e.composedPath ? e.composedPath() : [];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] instanceof HTMLAnchorElement) {
        link = path[i];
        break;
      }
    }
    if (!link || !link.href) return;
    if (!(link.target === "_blank" || e.ctrlKey || e.shiftKey)) return;
    var scheme;
    try {
      scheme = new URL(link.href).protocol;
    } catch (err) {
      return;
    }
    if (["http:", "https:", "mailto:", "tel:"].indexOf(scheme) < 0) return;
    e.preventDefault();
    bridge.invoke("plugin:opener|open_url", { url: link.href }).catch(ignore);
  });
})();
