// The panel's inline style roles.
import type { JSX } from "solid-js";

type Style = JSX.CSSProperties;

export const card: Style = {
  background: "var(--zinc-900)",
  border: "1px solid var(--zinc-800)",
  "border-radius": "10px",
  padding: "1.25rem",
};

export const field: Style = {
  background: "var(--zinc-950)",
  border: "1px solid var(--zinc-800)",
  "border-radius": "6px",
  color: "var(--zinc-100)",
  padding: "0.4rem 0.75rem",
  "font-size": "0.875rem",
  outline: "none",
  width: "100%",
};

export const primaryButton: Style = {
  background: "var(--purple-500)",
  color: "var(--white)",
  border: "none",
  "border-radius": "6px",
  padding: "0.45rem 1rem",
  "font-size": "0.875rem",
  "font-weight": "600",
  cursor: "pointer",
};

export const dangerButton: Style = {
  background: "var(--red-500)",
  color: "var(--white)",
  border: "none",
  "border-radius": "6px",
  padding: "0.35rem 0.75rem",
  "font-size": "0.8rem",
  cursor: "pointer",
};

export const secondaryButton: Style = {
  background: "transparent",
  color: "var(--zinc-400)",
  border: "1px solid var(--zinc-800)",
  "border-radius": "6px",
  padding: "0.35rem 0.75rem",
  "font-size": "0.8rem",
  cursor: "pointer",
};

export const cardHeading: Style = {
  color: "var(--zinc-100)",
  "font-size": "0.95rem",
  "font-weight": "bold",
  "margin-bottom": "0.75rem",
};
