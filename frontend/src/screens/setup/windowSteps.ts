// The main window while the first-run wizard is shown: full screen and not
// resizable, then back to the configured window. A step that fails never
// leaves the player in a full-screen window without the page's title bar:
// the window is put back and the wizard goes on.

import { centerWindow, setWindowFullscreen, setWindowResizable, setWindowSize } from "../../api/window";
import { errorText } from "../../core/errorText";

/** The main window's configured inner size, in logical pixels. */
export const NORMAL_WINDOW = { width: 1375, height: 775 } as const;

type Step = { name: string; run: () => Promise<unknown> };

// Every step is tried, also after one failed; the failures go to the console.
async function tryEach(steps: Step[]): Promise<boolean> {
  let ok = true;
  for (const step of steps) {
    try {
      await step.run();
    } catch (e) {
      ok = false;
      console.error(`Window operation ${step.name} failed:`, errorText(e));
    }
  }
  return ok;
}

const leaveFullscreen: Step = { name: "set_fullscreen(false)", run: () => setWindowFullscreen(false) };
const resizable: Step = { name: "set_resizable(true)", run: () => setWindowResizable(true) };

/**
 * Full screen, then not resizable. Answers false when a step failed; the
 * window has then been given back its normal state.
 */
export async function enterWizardWindow(): Promise<boolean> {
  try {
    await setWindowFullscreen(true);
    await setWindowResizable(false);
    return true;
  } catch (e) {
    console.error("Failed to put the window in full screen:", errorText(e));
    await tryEach([leaveFullscreen, resizable]);
    return false;
  }
}

/** Out of full screen, resizable, the configured size, centred; each step tried. */
export function leaveWizardWindow(): Promise<boolean> {
  return tryEach([
    leaveFullscreen,
    resizable,
    { name: "set_size", run: () => setWindowSize(NORMAL_WINDOW.width, NORMAL_WINDOW.height) },
    { name: "center", run: () => centerWindow() },
  ]);
}
