// The shell's updater: check the feed, download and install with progress.
import { Channel, invoke } from "../core/bridge";
import { errorText } from "../core/errorText";

/** What the check answers when an update is due. */
export interface UpdateDescription {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}

/** Progress of a download; "Finished" comes once the update's signature checked out. */
export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

/** The offered update, or null when none is due. */
export const checkForUpdate = () => invoke<UpdateDescription | null>("plugin:updater|check").then((u) => u ?? null);

/** Downloads, verifies and installs; on success the launcher ends instead of answering. */
export function downloadAndInstall(update: UpdateDescription, onEvent: (event: DownloadEvent) => void): Promise<void> {
  let channel: Channel<DownloadEvent>;
  try {
    channel = new Channel<DownloadEvent>(onEvent);
  } catch (e) {
    return Promise.reject(errorText(e));
  }
  return invoke<void>("plugin:updater|download_and_install", { rid: update.rid, onEvent: channel });
}

/** Process control's restart (the page holds no grant for it). */
export const relaunch = () => invoke<void>("plugin:process|restart");
