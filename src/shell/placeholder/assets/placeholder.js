// Stand-in page until the real front end is built: a title bar and a
// greeting from the core.
const core = window.__VANTORINE__;
if (core) {
  document.getElementById("min").onclick = () => core.invoke("plugin:window|minimize").catch(() => {});
  document.getElementById("max").onclick = () => core.invoke("plugin:window|toggle_maximize").catch(() => {});
  document.getElementById("close").onclick = () => core.invoke("plugin:window|close").catch(() => {});
  core
    .invoke("greet", { name: "Vantorine" })
    .then((text) => {
      document.getElementById("status").textContent = String(text);
    })
    .catch((e) => {
      document.getElementById("status").textContent = String(e);
    });
}
