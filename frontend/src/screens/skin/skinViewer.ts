// The 3D skin viewer behind a small interface. The WebGL viewer and its 3D
// engine are loaded only when a viewer is first built, as a chunk of their
// own, so the start page's script stays small. Tests put a factory of
// their own in `window.__vtSkinViewer` to stand in for the real viewer.
import { defaultSkinUrl } from "../../core/defaultSkin";

export type SkinAnimation = "idle" | "walk" | "run";

export interface SkinViewerOptions {
  canvas: HTMLCanvasElement;
  width: number;
  height: number;
  /** Address of the skin texture. */
  skin: string;
  /** Address of the cape texture; empty for none. */
  cape: string;
  slim: boolean;
  animation: SkinAnimation;
}

export interface SkinViewer {
  setAnimation(animation: SkinAnimation): void;
  /** Settles once the cape is on the model; rejects when it cannot be loaded. */
  loadCape(url: string): Promise<void>;
  removeCape(): void;
  dispose(): void;
}

export type SkinViewerFactory = (options: SkinViewerOptions) => Promise<SkinViewer>;

declare global {
  interface Window {
    __vtSkinViewer?: SkinViewerFactory;
  }
}

export const CAMERA_POSITION = [20, 15, 40] as const;
export const ZOOM = 0.9;

const realViewer: SkinViewerFactory = async (o) => {
  const sv = await import("skinview3d");
  const animationOf = (a: SkinAnimation) =>
    a === "idle" ? new sv.IdleAnimation() : a === "run" ? new sv.RunningAnimation() : new sv.WalkingAnimation();
  const viewer = new sv.SkinViewer({
    canvas: o.canvas,
    width: o.width,
    height: o.height,
    model: o.slim ? "slim" : "default",
    zoom: ZOOM,
    animation: animationOf(o.animation),
    // Lets a screenshot read what was drawn.
    preserveDrawingBuffer: true,
  });
  viewer.camera.position.set(...CAMERA_POSITION);
  viewer.controls.enableRotate = true;
  viewer.controls.update();
  const model = o.slim ? "slim" : "default";
  if (o.cape) viewer.loadCape(o.cape).catch((e: unknown) => console.error("Failed to load the cape texture:", e));
  // A skin that cannot be loaded leaves the default player, not an empty model.
  await viewer.loadSkin(o.skin, { model }).catch(async (e: unknown) => {
    console.error("Failed to load the skin texture:", e);
    const fallback = defaultSkinUrl();
    if (fallback)
      await viewer
        .loadSkin(fallback, { model })
        .catch((f: unknown) => console.error("Failed to load the default skin:", f));
  });
  // Answered once the model with its skin has been drawn.
  await new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
  return {
    setAnimation: (a) => {
      viewer.animation = animationOf(a);
    },
    loadCape: (url) => viewer.loadCape(url),
    removeCape: () => viewer.resetCape(),
    dispose: () => viewer.dispose(),
  };
};

/** Builds a viewer: the one a test installed, else the WebGL viewer. */
export function createSkinViewer(options: SkinViewerOptions): Promise<SkinViewer> {
  const stand = typeof window !== "undefined" ? window.__vtSkinViewer : undefined;
  return (stand ?? realViewer)(options);
}
