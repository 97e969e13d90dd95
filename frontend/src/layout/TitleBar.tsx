import { closeWindow, minimizeWindow, toggleMaximizeWindow } from "../api/window";
import "./TitleBar.css";

// The window has no system frame: this bar moves it (drag region) and holds
// its three buttons. Window operations are not awaited: a refused one shows
// nothing and surfaces as an unhandled rejection for the crash reports.
export default function TitleBar() {
  return (
    <div class="titlebar" data-vt-drag-region>
      <div class="titlebar-brand" data-vt-drag-region>
        <img src="/logo.png" alt="Icon" data-vt-drag-region />
        <span data-vt-drag-region>Vantorine</span>
      </div>
      <div class="titlebar-actions">
        <button class="titlebar-btn" title="Minimizar" onClick={() => void minimizeWindow()}>
          <svg viewBox="0 0 24 24" aria-hidden="true">
            <path d="M4 11h16v2H4z" />
          </svg>
        </button>
        <button class="titlebar-btn" title="Maximizar" onClick={() => void toggleMaximizeWindow()}>
          <svg viewBox="0 0 24 24" aria-hidden="true">
            <path d="M4 4h16v16H4V4zm2 2v12h12V6H6z" />
          </svg>
        </button>
        <button class="titlebar-btn close" title="Cerrar" onClick={() => void closeWindow()}>
          <svg viewBox="0 0 24 24" aria-hidden="true">
            <path d="M6.4 5 12 10.6 17.6 5 19 6.4 13.4 12l5.6 5.6-1.4 1.4-5.6-5.6L6.4 19 5 17.6l5.6-5.6L5 6.4z" />
          </svg>
        </button>
      </div>
    </div>
  );
}
