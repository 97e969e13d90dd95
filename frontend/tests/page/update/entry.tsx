// Test-only page: one update component on its own, picked by ?part=.
import { render } from "solid-js/web";
import UpdateBanner from "../../../src/components/UpdateBanner";
import UpdateCheck from "../../../src/components/UpdateCheck";
import "../../../src/styles/global.css";

const part = new URLSearchParams(location.search).get("part");

// Console errors from the first moment on, for the test to read.
const consoleErrors: string[] = ((window as any).__consoleErrors = []);
const original = console.error.bind(console);
console.error = (...args: unknown[]) => {
  consoleErrors.push(args.map(String).join(" "));
  original(...args);
};

render(
  () => (
    <div class="app-container">
      <div data-screen="UpdateTest" style={{ position: "relative", padding: "60px" }}>
        {part === "check" ? <UpdateCheck /> : <UpdateBanner />}
      </div>
    </div>
  ),
  document.getElementById("root")!,
);
