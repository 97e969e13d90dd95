// Skin and cape selector: the active account's skin on a 3D model, a new
// skin from a PNG file, and which of the account's capes to wear.

import { createEffect, createSignal, For, on, onCleanup, Show } from "solid-js";
import { useNavigate } from "@solidjs/router";
import { changeCape, getAccounts, refreshAccount, uploadSkin, type AccountInfo, type Cape } from "../../api/accounts";
import { AVATAR_SERVICE_URL } from "../../config";
import { alert, openDialog } from "../../api/dialog";
import { getMirrorProfile } from "../../api/profileMirror";
import { errorText } from "../../core/errorText";
import { useScope } from "../../core/scope";
import { skinPicture } from "../../core/defaultSkin";
import { textureImageUrl } from "../../core/textures";
import { capeListOf, chosenCapeUrl, NO_CAPE, readMirrorAnswer } from "./capes";
import { createSkinViewer, type SkinAnimation, type SkinViewer } from "./skinViewer";
import "./SkinSelector.css";

const enc = encodeURIComponent;
export const VIEWER_SIZE = { width: 320, height: 450 } as const;

const ANIMATIONS: { id: SkinAnimation; label: string }[] = [
  { id: "idle", label: "Quieto" },
  { id: "walk", label: "Andar" },
  { id: "run", label: "Correr" },
];

function CapePreview(props: { url: string }) {
  return (
    <Show
      when={props.url !== ""}
      fallback={
        <svg class="cape-none" viewBox="0 0 24 24" width="24" height="24" aria-hidden="true">
          <circle cx="12" cy="12" r="9" fill="none" stroke="#52525b" stroke-width="2.5" />
          <line x1="5.6" y1="18.4" x2="18.4" y2="5.6" stroke="#52525b" stroke-width="2.5" />
        </svg>
      }
    >
      <div class="cape-preview" style={{ "background-image": `url("${textureImageUrl(props.url)}")` }} />
    </Show>
  );
}

export default function SkinSelector() {
  const navigate = useNavigate();
  const scope = useScope();
  const [tab, setTab] = createSignal<"skins" | "capes">("skins");
  const [pointer, setPointer] = createSignal({ x: 0, y: 0 });
  const [animation, setAnimation] = createSignal<SkinAnimation>("walk");
  const [loading, setLoading] = createSignal(true);
  const [busy, setBusy] = createSignal(false);
  const [account, setAccount] = createSignal<AccountInfo | null>(null);
  const [skin, setSkin] = createSignal("");
  const [selected, setSelected] = createSignal("");
  const [slim, setSlim] = createSignal(false);
  const [capes, setCapes] = createSignal<Cape[]>([NO_CAPE]);
  const face = skinPicture(skin);

  let canvas!: HTMLCanvasElement;
  let viewer: SkinViewer | undefined;
  let builds = 0;

  function releaseViewer() {
    viewer?.dispose();
    viewer = undefined;
  }
  onCleanup(() => {
    builds++;
    releaseViewer();
  });

  async function buildViewer() {
    const build = ++builds;
    releaseViewer();
    try {
      const made = await createSkinViewer({
        canvas,
        ...VIEWER_SIZE,
        skin: skin() || `${AVATAR_SERVICE_URL}/skin/steve`,
        cape: textureImageUrl(selected()),
        slim: slim(),
        animation: animation(),
      });
      // Left, or rebuilt meanwhile: this one is not needed.
      if (!scope.alive || build !== builds) made.dispose();
      else viewer = made;
    } catch (e) {
      console.error("Failed to start the 3D viewer:", errorText(e));
    }
  }

  async function load() {
    try {
      const list = await getAccounts();
      const active = (Array.isArray(list) ? list : []).find((a) => a.isActive === true);
      if (active && scope.alive) {
        setAccount(active);
        setSkin(active.skinUrl ? textureImageUrl(active.skinUrl) : `${AVATAR_SERVICE_URL}/skin/${enc(active.name)}`);
        const res = await getMirrorProfile(active.uuid);
        let mirrorCape = "";
        if (res.ok) {
          const told = readMirrorAnswer(await res.json());
          setSlim(told.slim);
          mirrorCape = told.capeName;
        }
        const built = capeListOf(active);
        setCapes(built);
        setSelected(chosenCapeUrl(built, active.activeCapeId, mirrorCape));
      }
    } catch (e) {
      console.error("Failed to load account data:", errorText(e));
    }
    if (!scope.alive) return;
    setLoading(false);
    await buildViewer();
  }

  scope.onWindow("mousemove", (e) => {
    setPointer({ x: (e.clientX / window.innerWidth - 0.5) * 2, y: (e.clientY / window.innerHeight - 0.5) * 2 });
  });
  void load();

  // The model wears the chosen cape at once, before it is applied.
  createEffect(
    on(
      selected,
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

  async function uploadNewSkin() {
    let path: unknown;
    try {
      path = await openDialog({ multiple: false, filters: [{ name: "Imágenes", extensions: ["png"] }] });
    } catch (e) {
      console.error("Error importing skin:", errorText(e));
      return;
    }
    if (typeof path !== "string" || path === "" || !scope.alive) return;
    setBusy(true);
    try {
      await uploadSkin(path, slim() ? "slim" : "classic");
    } catch (e) {
      alert("Error al subir la skin a Minecraft: " + errorText(e));
      setBusy(false);
      return;
    }
    if (scope.alive) await load();
    setBusy(false);
  }

  async function applyCape() {
    const entry = capes().find((c) => c.url === selected());
    if (entry) {
      setBusy(true);
      try {
        await changeCape(entry.id);
        await refreshAccount(account()?.uuid ?? "");
      } catch (e) {
        alert("Error al aplicar la capa: " + errorText(e));
        setBusy(false);
        return;
      }
    }
    if (scope.alive) navigate("/");
  }

  const offline = () => account()?.type === "offline";
  const chosenAlias = () => capes().find((c) => c.url === selected())?.alias ?? NO_CAPE.alias;

  return (
    <div class="skin-selector screen-frame" data-screen="SkinSelector">
      <div
        class="skin-bg screen-backdrop"
        style={{ transform: `translate(${pointer().x * -10}px, ${pointer().y * -10}px) scale(1.05)` }}
      />
      <div class="skin-window">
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
            <Show when={loading()}>
              <p class="skin-loading">Cargando perfil...</p>
            </Show>
            <canvas ref={canvas} class="skin-canvas" style={{ display: loading() ? "none" : "block" }} />
          </div>
        </section>
        <section class="skin-library">
          <h2 class="skin-title">Personalizar Apariencia</h2>
          <p class="skin-subtitle">
            Actualmente viendo el perfil de <strong>{account()?.name ?? "..."}</strong>
          </p>
          <div class="skin-segments skin-tabs">
            <button
              class="seg-btn"
              classList={{ active: tab() === "skins" }}
              data-tab="skins"
              onClick={() => setTab("skins")}
            >
              Skin
            </button>
            <button
              class="seg-btn"
              classList={{ active: tab() === "capes" }}
              data-tab="capes"
              onClick={() => setTab("capes")}
            >
              Capas
            </button>
          </div>
          <div class="skin-tab-content">
            <Show when={tab() === "skins"}>
              <h3 class="skin-heading">Skin Actual</h3>
              <div class="current-box">
                <Show when={skin() !== ""} fallback={<div class="skin-face skin-face-steve">STEVE</div>}>
                  <div class="skin-face" style={{ "background-image": `url("${face()}")` }} />
                </Show>
                <div>
                  <div class="current-name">Skin Oficial de Mojang</div>
                  <div class="current-detail">Modelo: {slim() ? "Alex (Brazos finos)" : "Steve (Brazos normales)"}</div>
                </div>
              </div>
              <h3 class="skin-heading heading-spaced">Cambiar Skin</h3>
              <button class="upload-btn" disabled={busy() || offline()} onClick={() => void uploadNewSkin()}>
                <span class="upload-plus" aria-hidden="true">
                  +
                </span>
                {busy() ? "Subiendo..." : "Seleccionar archivo (.png) y Aplicar"}
              </button>
              <p class="skin-help">La skin se aplicará al instante a los servidores oficiales de Minecraft.</p>
            </Show>
            <Show when={tab() === "capes"}>
              <h3 class="skin-heading">Capa Seleccionada</h3>
              <div class="current-box current-cape">
                <div class="cape-cell-preview">
                  <CapePreview url={selected()} />
                </div>
                <div class="current-name">{chosenAlias()}</div>
              </div>
              <h3 class="skin-heading heading-spaced">{`Mis Capas (${capes().length - 1})`}</h3>
              <div class="cape-grid">
                <For each={capes()}>
                  {(cape) => (
                    <div
                      class="grid-item"
                      classList={{ active: cape.url === selected() }}
                      data-cape-id={cape.id}
                      onClick={() => setSelected(cape.url)}
                    >
                      <div class="cape-cell-preview">
                        <CapePreview url={cape.url} />
                      </div>
                      <span class="cape-alias">{cape.alias}</span>
                    </div>
                  )}
                </For>
              </div>
            </Show>
          </div>
          <footer class="skin-footer">
            <button class="skin-back" disabled={busy()} onClick={() => navigate("/")}>
              Volver
            </button>
            <Show when={tab() === "capes"}>
              <button class="apply-cape" disabled={busy() || offline()} onClick={() => void applyCape()}>
                {busy() ? "Aplicando..." : "Aplicar Capa a la Cuenta"}
              </button>
            </Show>
          </footer>
        </section>
      </div>
    </div>
  );
}
