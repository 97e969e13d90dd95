import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { BUTTON_STYLES, committedArtwork, pageArtwork, REPO_ROOT } from "../../art/artwork.mjs";

function luminance(colour: string): number {
  const [r, g, b] = [1, 3, 5].map((i) => {
    const c = parseInt(colour.slice(i, i + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function contrast(a: string, b: string): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// Width, height and colour type of a PNG, from its header.
function header(png: Buffer) {
  expect(png.subarray(1, 4).toString("ascii")).toBe("PNG");
  return { width: png.readUInt32BE(16), height: png.readUInt32BE(20), colourType: png[25] };
}

const RGB = 2;
const RGBA = 6;

describe("page pictures", () => {
  const art = pageArtwork();
  it.each([
    ["backgrounds/0.png", 1920, 1009, RGB],
    ["logo.png", 1024, 1024, RGBA],
    ["logo2.png", 591, 512, RGB],
    ["buttons/button_jugar_off.png", 450, 130, RGBA],
    ["buttons/button_jugar_on.png", 450, 130, RGBA],
    ["buttons/button_salir.png", 450, 130, RGBA],
  ])("%s is %ix%i of its colour type and small enough to embed", (path, width, height, colourType) => {
    const png = art.get(path)!;
    expect(header(png)).toEqual({ width, height, colourType });
    expect(png.length).toBeLessThan(300 * 1024);
  });

  it("draws only what the page names", () => {
    expect([...art.keys()].sort()).toEqual([
      "backgrounds/0.png",
      "buttons/button_jugar_off.png",
      "buttons/button_jugar_on.png",
      "buttons/button_salir.png",
      "logo.png",
      "logo2.png",
    ]);
  });

  // The letters are white with a dark shadow; large text needs 3:1 against
  // both shades of the button's face to stay readable.
  it.each(Object.entries(BUTTON_STYLES))("JUGAR stands out on the %s button", (_style, colours) => {
    for (const face of [colours.fill, colours.band]) expect(contrast("#ffffff", face)).toBeGreaterThanOrEqual(3);
    expect(contrast("#ffffff", colours.shadow)).toBeGreaterThanOrEqual(7);
  });
});

describe("committed pictures", () => {
  it.each([...committedArtwork().keys()])("%s is what the script draws (run node art/artwork.mjs --write)", (rel) => {
    const fresh = committedArtwork().get(rel)!;
    expect(Buffer.compare(readFileSync(join(REPO_ROOT, rel)), Buffer.from(fresh))).toBe(0);
  });

  it("the window icon is 32 x 32 RGBA, 4096 bytes", () => {
    expect(readFileSync(join(REPO_ROOT, "config/icons/window_icon.rgba")).length).toBe(4096);
    expect(header(readFileSync(join(REPO_ROOT, "config/icons/32x32.png")))).toEqual({
      width: 32,
      height: 32,
      colourType: RGBA,
    });
    expect(header(readFileSync(join(REPO_ROOT, "config/icons/128x128@2x.png")))).toEqual({
      width: 256,
      height: 256,
      colourType: RGBA,
    });
  });
});
