// Pure rules of the play section: the status text of a "launch-status"
// event, the status line, the play button and the play-time box.

export type LaunchPhase = "idle" | "working" | "done" | "error";

export interface LaunchStatus {
  status: LaunchPhase;
  /** Shown for "working" and "error". */
  message: string;
}

export const CHECKING_FOR_UPDATES = "Checking for updates…";
export const NO_ACCOUNT_SELECTED = "No account selected";

// The first "(digits%)" and the white space right before it.
const PERCENT_GROUP = /\s*\((\d+)%\)/;

/**
 * A progress text less its first "(NN%)": the percentage drives the bar,
 * null leaves it indeterminate. Anything but plain digits before the
 * percent sign ("(4.5%)") is not a percentage.
 */
export function parseLaunchStatus(payload: string): { percent: number | null; message: string } {
  const match = PERCENT_GROUP.exec(payload);
  if (!match) return { percent: null, message: payload };
  return {
    percent: Number.parseInt(match[1], 10),
    message: payload.slice(0, match.index) + payload.slice(match.index + match[0].length),
  };
}

export function statusLineText(launch: LaunchStatus, hasActiveAccount: boolean): string {
  if (!hasActiveAccount && launch.status === "idle") return "Selecciona una cuenta en Ajustes";
  if (launch.status === "working" || launch.status === "error") return launch.message;
  if (launch.status === "done") return "Launched!";
  return "";
}

export const BUTTON_OFF = "buttons/button_jugar_off.png";
export const BUTTON_ON = "buttons/button_jugar_on.png";
export const BUTTON_BUSY = "buttons/button_salir.png";

export interface PlayButton {
  enabled: boolean;
  image: string;
  /** The hover picture and glow of the ready state. */
  ready: boolean;
}

/**
 * `launching`: a launch command of this page is still waiting for its answer;
 * the button stays disabled until it answers, so one press starts one launch.
 */
export function playButton(
  status: LaunchPhase,
  running: boolean,
  hasActiveAccount: boolean,
  launching = false,
): PlayButton {
  if (status === "working" || running || !hasActiveAccount || launching)
    return { enabled: false, image: BUTTON_BUSY, ready: false };
  if (status === "idle") return { enabled: true, image: BUTTON_OFF, ready: true };
  return { enabled: true, image: BUTTON_BUSY, ready: false };
}

/** "1h 2m", "1m 0s", "59s": no zero padding, seconds left out once there are hours. */
export function formatPlayTime(totalSeconds: number): string {
  const s = Math.max(0, Math.trunc(totalSeconds));
  const hours = Math.trunc(s / 3600);
  const minutes = Math.trunc((s % 3600) / 60);
  const seconds = s % 60;
  if (hours > 0) return `${hours}h ${minutes}m`;
  if (minutes > 0) return `${minutes}m ${seconds}s`;
  return `${seconds}s`;
}

/** How a failure reads in the error box: core texts unchanged, page errors as "Kind: message". */
export function failureText(reason: unknown): string {
  return typeof reason === "string" ? reason : String(reason);
}
