// The native message, confirm and file-chooser boxes.
import { invoke } from "../core/bridge";

/** Native message box; the page goes on at once without waiting for it. */
export function alert(message: string): void {
  invoke("plugin:dialog|message", { message }).catch((e) => console.error("Failed to show message box:", e));
}

/** Native OK/cancel box; resolves true for OK. */
export function confirm(message: string): Promise<boolean> {
  return invoke<unknown>("plugin:dialog|confirm", { message }).then((answer) => answer === true);
}

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
  filters?: { name: string; extensions: string[] }[];
}

/** Native file or folder chooser: the chosen path(s), or null when cancelled. */
export function openDialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke<string | string[] | null>("plugin:dialog|open", { ...options }).then((v) => v ?? null);
}
