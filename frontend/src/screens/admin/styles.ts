// The panel's inline style roles.
import type { JSX } from "solid-js";

type Style = JSX.CSSProperties;

export const card: Style = {
  background: "#18181b",
  border: "1px solid #27272a",
  "border-radius": "10px",
  padding: "1.25rem",
};

export const field: Style = {
  background: "#09090b",
  border: "1px solid #27272a",
  "border-radius": "6px",
  color: "#f4f4f5",
  padding: "0.4rem 0.75rem",
  "font-size": "0.875rem",
  outline: "none",
  width: "100%",
};

export const primaryButton: Style = {
  background: "#a855f7",
  color: "#fff",
  border: "none",
  "border-radius": "6px",
  padding: "0.45rem 1rem",
  "font-size": "0.875rem",
  "font-weight": "600",
  cursor: "pointer",
};

export const dangerButton: Style = {
  background: "#ef4444",
  color: "#fff",
  border: "none",
  "border-radius": "6px",
  padding: "0.35rem 0.75rem",
  "font-size": "0.8rem",
  cursor: "pointer",
};

export const secondaryButton: Style = {
  background: "transparent",
  color: "#a1a1aa",
  border: "1px solid #27272a",
  "border-radius": "6px",
  padding: "0.35rem 0.75rem",
  "font-size": "0.8rem",
  cursor: "pointer",
};

export const cardHeading: Style = {
  color: "#f4f4f5",
  "font-size": "0.95rem",
  "font-weight": "bold",
  "margin-bottom": "0.75rem",
};
