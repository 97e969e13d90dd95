// Game commands of the core: launch, play state, mods folder.
import { invoke } from "../core/bridge";
import type { JavaSettings, LauncherSettings, McSettings } from "../core/storage";

export interface PlayState {
  is_running: boolean;
  total_seconds: number;
}

export interface LaunchArgs {
  apiBase: string;
  enabledOptionalMods: string[];
  selectedModpackId: string | null;
  mcSettings: McSettings;
  javaSettings: JavaSettings;
  launcherSettings: LauncherSettings;
}

/** Answers "Minecraft launched!" once the game process started. */
export const launchMinecraft = (args: LaunchArgs) =>
  invoke<string>("launch_minecraft", {
    apiBase: args.apiBase,
    enabledOptionalMods: args.enabledOptionalMods,
    selectedModpackId: args.selectedModpackId,
    mcSettings: args.mcSettings,
    javaSettings: args.javaSettings,
    launcherSettings: args.launcherSettings,
  });
export const refreshPlayState = () => invoke<PlayState>("refresh_play_state");
export const openModsFolder = (gameDirectory: string) => invoke<null>("open_mods_folder", { gameDirectory });

export const LAUNCH_STATUS = "launch-status";
export const GAME_LOG = "game-log";
export const GAME_EXITED = "game-exited";
