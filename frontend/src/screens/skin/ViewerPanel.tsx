// The 3D preview: the animation buttons and the canvas, and the viewer's
// life cycle (built after each profile load, wearing the chosen cape at
// once, released when rebuilt or left). What the screen shows is a copy of
// the viewer's canvas, taken at each frame once the model is drawn: on a busy
// machine the WebGL canvas's own layer showed an empty box now and then, and
// for as long as a rebuilt viewer took to load its skin. Until the first
// model is drawn the copy shows the default player, drawn at once: the
// profile's load and the viewer's first build take a second on a busy
// machine, and the selector showed an empty box meanwhile.
import { createEffect, createSignal, For, on, onCleanup, onMount, Show } from "solid-js";
import { AVATAR_SERVICE_URL } from "../../config";
import { drawDefaultPlayer } from "../../core/defaultSkin";
import { errorText } from "../../core/errorText";
import { textureImageUrl } from "../../core/textures";
import { createSkinViewer, type SkinAnimation, type SkinViewer } from "./skinViewer";
import type { SkinStore } from "./skinStore";

export const VIEWER_SIZE = { width: 320, height: 450 } as const;

const ANIMATIONS: { id: SkinAnimation; label: string }[] = [
  { id: "idle", label: "Quieto" },
  { id: "walk", label: "Andar" },
  { id: "run", label: "Correr" },
];

export default function ViewerPanel(props: { store: SkinStore }) {
  const store = props.store;
  const [animation, setAnimation] = createSignal<SkinAnimation>("walk");

  let canvas!: HTMLCanvasElement;
  let shown!: HTMLCanvasElement;
  let viewer: SkinViewer | undefined;
  let builds = 0;

  onMount(() => {
    shown.width = VIEWER_SIZE.width;
    shown.height = VIEWER_SIZE.height;
    drawDefaultPlayer(shown);
  });

  // The copy keeps the last drawn model while no viewer is ready.
  let copying = requestAnimationFrame(function copy() {
    const pen = shown.getContext("2d");
    if (viewer && pen && canvas.width > 0) {
      if (shown.width !== canvas.width || shown.height !== canvas.height) {
        shown.width = canvas.width;
        shown.height = canvas.height;
      }
      pen.clearRect(0, 0, shown.width, shown.height);
      pen.drawImage(canvas, 0, 0);
    }
    copying = requestAnimationFrame(copy);
  });
  onCleanup(() => cancelAnimationFrame(copying));

  function releaseViewer() {
    viewer?.dispose();
    viewer = undefined;
  }
  onCleanup(() => {
    builds++;
    releaseViewer();
  });

  store.bindViewer(async () => {
    const build = ++builds;
    releaseViewer();
    try {
      const made = await createSkinViewer({
        canvas,
        ...VIEWER_SIZE,
        skin: store.skin() || `${AVATAR_SERVICE_URL}/skin/steve`,
        cape: textureImageUrl(store.selected()),
        slim: store.slim(),
        animation: animation(),
      });
      // Left, or rebuilt meanwhile: this one is not needed.
      if (!store.scope.alive || build !== builds) made.dispose();
      else viewer = made;
    } catch (e) {
      console.error("Failed to start the 3D viewer:", errorText(e));
    }
  });

  // The model wears the chosen cape at once, before it is applied.
  createEffect(
    on(
      store.selected,
      (url) => {
        if (!viewer) return;
        if (url === "") viewer.removeCape();
        else
          viewer
            .loadCape(textureImageUrl(url))
            .catch((e) => console.error("Failed to load the cape texture:", errorText(e)));
      },
      { defer: true },
    ),
  );

  function chooseAnimation(a: SkinAnimation) {
    setAnimation(a);
    viewer?.setAnimation(a);
  }

  return (
    <section class="skin-viewer-panel">
      <header class="skin-viewer-header">
        <span>Vista Previa</span>
        <div class="skin-segments">
          <For each={ANIMATIONS}>
            {(a) => (
              <button
                class="anim-btn"
                classList={{ active: animation() === a.id }}
                data-animation={a.id}
                onClick={() => chooseAnimation(a.id)}
              >
                {a.label}
              </button>
            )}
          </For>
        </div>
      </header>
      <div class="skin-canvas-area">
        <Show when={store.loading()}>
          <p class="skin-loading">Cargando perfil...</p>
        </Show>
        <canvas
          ref={shown}
          class="skin-canvas-shown"
          style={{ width: `${VIEWER_SIZE.width}px`, height: `${VIEWER_SIZE.height}px` }}
        />
        <canvas ref={canvas} class="skin-canvas" style={{ display: store.loading() ? "none" : "block" }} />
      </div>
    </section>
  );
}
