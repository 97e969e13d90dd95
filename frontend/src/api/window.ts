// Operations on the page's own window.
import { invoke } from "../core/bridge";

export const minimizeWindow = () => invoke<void>("plugin:window|minimize");
export const toggleMaximizeWindow = () => invoke<void>("plugin:window|toggle_maximize");
export const closeWindow = () => invoke<void>("plugin:window|close");
export const centerWindow = () => invoke<void>("plugin:window|center");
export const setWindowSize = (width: number, height: number) => invoke<void>("plugin:window|set_size", { width, height });
export const setWindowFullscreen = (fullscreen: boolean) => invoke<void>("plugin:window|set_fullscreen", { fullscreen });
export const setWindowResizable = (resizable: boolean) => invoke<void>("plugin:window|set_resizable", { resizable });
