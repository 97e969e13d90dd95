// The default player's skin, drawn by the page itself: what the 3D model and
// the faces show when a skin picture cannot be loaded, so a player is always
// shown and no outside service is asked for it.
import { createEffect, createSignal, onCleanup, type Accessor } from "solid-js";

const HAIR = "#3b2a1a";
const SKIN = "#c69c7a";
const SHIRT = "#2f8f9d";
const TROUSERS = "#3a3f8f";
const SHOES = "#4a4a4a";

let drawn: string | undefined;

/** A 64 x 64 skin in the standard layout, as a data address. */
export function defaultSkinUrl(): string {
  if (drawn !== undefined) return drawn;
  const canvas = skinCanvas();
  if (!canvas) return "";
  drawn = canvas.toDataURL("image/png");
  return drawn;
}

/**
 * The default player standing, seen from the front, as large as the 3D
 * viewer shows its model, in the middle of `canvas`: drawn at once, where
 * the viewer takes a while to build.
 */
export function drawDefaultPlayer(canvas: HTMLCanvasElement): void {
  const skin = skinCanvas();
  const g = canvas.getContext("2d");
  if (!skin || !g) return;
  const s = Math.floor(Math.min(canvas.width / 16, canvas.height / 32) * 0.64);
  const left = Math.round(canvas.width / 2 - 8 * s);
  const top = Math.round(canvas.height / 2 - 16 * s);
  g.imageSmoothingEnabled = false;
  // Texel box of each part's front in the skin, and its place in the figure.
  for (const [sx, sy, w, h, x, y] of [
    [8, 8, 8, 8, 4, 0], // head
    [20, 20, 8, 12, 4, 8], // body
    [44, 20, 4, 12, 0, 8], // right arm
    [36, 52, 4, 12, 12, 8], // left arm
    [4, 20, 4, 12, 4, 20], // right leg
    [20, 52, 4, 12, 8, 20], // left leg
  ])
    g.drawImage(skin, sx, sy, w, h, left + x * s, top + y * s, w * s, h * s);
}

function skinCanvas(): HTMLCanvasElement | null {
  const canvas = document.createElement("canvas");
  canvas.width = 64;
  canvas.height = 64;
  const g = canvas.getContext("2d");
  if (!g) return null;
  const fill = (colour: string, x: number, y: number, w: number, h: number) => {
    g.fillStyle = colour;
    g.fillRect(x, y, w, h);
  };
  // Head: hair on top, back and the upper sides; the face at texels 8..15.
  fill(HAIR, 0, 0, 32, 16);
  fill(SKIN, 16, 0, 8, 8);
  fill(SKIN, 0, 11, 8, 5);
  fill(SKIN, 16, 11, 8, 5);
  fill(SKIN, 8, 10, 8, 6);
  fill("#ffffff", 9, 12, 1, 1);
  fill("#3b5bc4", 10, 12, 1, 1);
  fill("#3b5bc4", 13, 12, 1, 1);
  fill("#ffffff", 14, 12, 1, 1);
  fill("#8a5a44", 11, 13, 2, 1);
  fill("#6b3f30", 10, 14, 4, 1);
  // Body, arms (right at 40,16, left at 32,48) and legs (right at 0,16, left at 16,48).
  fill(SHIRT, 16, 16, 24, 16);
  for (const [x, y] of [
    [40, 16],
    [32, 48],
  ]) {
    fill(SHIRT, x, y, 16, 16);
    fill(SKIN, x, y + 9, 16, 7);
    fill(SKIN, x + 8, y, 4, 4);
  }
  for (const [x, y] of [
    [0, 16],
    [16, 48],
  ]) {
    fill(TROUSERS, x, y, 16, 16);
    fill(SHOES, x, y + 13, 16, 3);
  }
  return canvas;
}

/**
 * The skin picture at `url` while it loads or once it has, the default skin
 * once it has failed; empty stays empty. A style's background picture tells
 * nobody that it failed, so the picture is tried on its own.
 */
export function skinPicture(url: Accessor<string>): Accessor<string> {
  const [failed, setFailed] = createSignal("");
  createEffect(() => {
    const tried = url();
    if (!tried) return;
    const probe = new Image();
    probe.onerror = () => setFailed(tried);
    probe.src = tried;
    onCleanup(() => {
      probe.onerror = null;
    });
  });
  return () => {
    const u = url();
    return u && failed() === u ? defaultSkinUrl() || u : u;
  };
}
