// Test-only page: one update component on its own, picked by ?part=.
import { createSignal } from "solid-js";
import { render } from "solid-js/web";
import UpdateBanner from "../../../src/components/UpdateBanner";
import UpdateCheck from "../../../src/components/UpdateCheck";
import "../../../src/styles/global.css";

const query = new URLSearchParams(location.search);
const part = query.get("part");

// Console errors from the first moment on, for the test to read.
const consoleErrors: string[] = ((window as any).__consoleErrors = []);
const original = console.error.bind(console);
console.error = (...args: unknown[]) => {
  consoleErrors.push(args.map(String).join(" "));
  original(...args);
};

// ?ready=later holds the banner's check until window.__ready() is called.
const [ready, setReady] = createSignal(query.get("ready") !== "later");
(window as any).__ready = () => setReady(true);

render(
  () => (
    <div class="app-container">
      <div data-screen="UpdateTest" style={{ position: "relative", padding: "60px" }}>
        {part === "check" ? <UpdateCheck /> : <UpdateBanner ready={ready()} />}
      </div>
    </div>
  ),
  document.getElementById("root")!,
);
