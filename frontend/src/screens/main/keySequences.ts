// The main page's hidden key sequences: the snake code (exact key names,
// lower-case b and a) and two letter words, KOLVE and TRUVALDO, matched in
// any case over the last eight characters of key names.
import { KEY_SEQUENCE_RESET_MS, KeyBuffer } from "../../core/keyBuffer";

export const SNAKE_SEQUENCE = [
  "ArrowUp",
  "ArrowUp",
  "ArrowDown",
  "ArrowDown",
  "ArrowLeft",
  "ArrowRight",
  "ArrowLeft",
  "ArrowRight",
  "b",
  "a",
] as const;

export type KeyAction = "snake" | "alternate-logo" | "golden-mode" | null;

export interface Timers {
  setTimeout(fn: () => void, ms: number): number | undefined;
  clearTimer(id: number | undefined): void;
}

export class KeySequences {
  private readonly buffer = new KeyBuffer(8);
  private progress = 0;
  private resetTimer: number | undefined;

  constructor(private readonly timers: Timers) {}

  press(key: string): KeyAction {
    this.timers.clearTimer(this.resetTimer);
    this.resetTimer = undefined;
    if (key === SNAKE_SEQUENCE[this.progress]) {
      this.progress++;
      if (this.progress === SNAKE_SEQUENCE.length) {
        this.progress = 0;
        return "snake";
      }
    } else {
      this.progress = key === "ArrowUp" ? 1 : 0;
    }
    const text = this.buffer.push(key);
    let action: KeyAction = null;
    if (text.endsWith("KOLVE")) action = "alternate-logo";
    else if (text.endsWith("TRUVALDO")) action = "golden-mode";
    if (action) this.buffer.clear();
    this.resetTimer = this.timers.setTimeout(() => {
      this.resetTimer = undefined;
      this.buffer.clear();
      this.progress = 0;
    }, KEY_SEQUENCE_RESET_MS);
    return action;
  }

  /** The pending reset, cancelled when the page is left. */
  cancel(): void {
    this.timers.clearTimer(this.resetTimer);
    this.resetTimer = undefined;
  }

  get pendingReset(): boolean {
    return this.resetTimer !== undefined;
  }
}
