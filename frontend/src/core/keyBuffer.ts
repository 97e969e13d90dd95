// Buffer of the hidden key sequences: the last N key values typed, compared
// upper-cased. Printable keys add their character, others their name
// ("Shift"), which the next letters push out again.

export class KeyBuffer {
  private text = "";

  constructor(private readonly size: number) {}

  /** Appends a key value and answers the buffer upper-cased. */
  push(key: string): string {
    this.text = (this.text + key).slice(-this.size);
    return this.text.toUpperCase();
  }

  clear(): void {
    this.text = "";
  }

  get value(): string {
    return this.text;
  }
}

/** Pause after the last press that empties a sequence buffer. */
export const KEY_SEQUENCE_RESET_MS = 1500;
