// Handing web addresses to the system browser.
import { invoke } from "../core/bridge";

/** True for addresses the page may hand to the system browser. */
export function isWebAddress(url: string): boolean {
  try {
    const { protocol } = new URL(url);
    return protocol === "http:" || protocol === "https:";
  } catch {
    return false;
  }
}

/**
 * Opens a web address with the system's default program (the shell's open).
 * Only http and https addresses are handed on: links may come from outside.
 */
export function openUrl(url: string): Promise<void> {
  if (!isWebAddress(url)) return Promise.reject("Refused to open a non-web address");
  return invoke<void>("plugin:shell|open", { path: url });
}
