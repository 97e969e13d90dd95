// Counting a download's progress messages the way both update places show it.
import type { DownloadEvent } from "../api/updater";

/** received * 100 / total rounded to the nearest whole number, halves up. */
export function percent(received: number, total: number): number {
  return total === 0 ? 0 : Math.floor((received * 100) / total + 0.5);
}

export interface DownloadCount {
  received: number;
  total: number;
}

/** Adds one message to the count: a start sets the total (0 when unknown), a chunk adds its size. */
export function count(state: DownloadCount, event: DownloadEvent): void {
  if (event.event === "Started") state.total = event.data.contentLength ?? 0;
  else if (event.event === "Progress") state.received += event.data.chunkLength;
}
