import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";

// Every colour of the page is named once, in the palette at the top of
// styles/global.css: sheets and inline styles take colours from it by name,
// so no screen brings a colour of its own from nowhere.
const SRC = join(__dirname, "../../src");
const PALETTE_SHEET = join(SRC, "styles", "global.css");

function files(dir: string, pattern: RegExp): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return files(path, pattern);
    return pattern.test(entry.name) ? [path] : [];
  });
}

// CSS Color 4's named colours, besides the keywords that name no colour
// (transparent, currentColor).
const NAMED = new Set(
  (
    "aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown " +
    "burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan " +
    "darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid " +
    "darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet " +
    "deeppink deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro " +
    "ghostwhite gold goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki " +
    "lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow " +
    "lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen lightskyblue lightslategray " +
    "lightslategrey lightsteelblue lightyellow lime limegreen linen magenta maroon mediumaquamarine " +
    "mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen mediumturquoise " +
    "mediumvioletred midnightblue mintcream mistyrose moccasin navajowhite navy oldlace olive olivedrab " +
    "orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred papayawhip peachpuff peru " +
    "pink plum powderblue purple rebeccapurple red rosybrown royalblue saddlebrown salmon sandybrown " +
    "seagreen seashell sienna silver skyblue slateblue slategray slategrey snow springgreen steelblue tan " +
    "teal thistle tomato turquoise violet wheat white whitesmoke yellow yellowgreen"
  ).split(" "),
);
const COLOUR_FUNCTION = /\b(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\s*\(/i;
const HEX = /#[0-9a-f]{3,8}\b/i;

/** Whether a CSS value spells a colour itself instead of naming a palette entry. */
export function hasColourLiteral(value: string): boolean {
  // Addresses, quoted texts (font names, content) and palette names hold no colour.
  const bare = value
    .replace(/url\([^)]*\)/gi, "")
    .replace(/"[^"]*"|'[^']*'/g, "")
    .replace(/--[\w-]+/g, "");
  if (HEX.test(bare) || COLOUR_FUNCTION.test(bare)) return true;
  return (bare.match(/[a-z][a-z0-9-]*/gi) ?? []).some((word) => NAMED.has(word.toLowerCase()));
}

/** The values of a sheet's declarations; the palette's own block is left out of its sheet. */
function sheetValues(text: string, isPaletteSheet: boolean): string[] {
  let css = text.replace(/\/\*[\s\S]*?\*\//g, "").replace(/url\([^)]*\)/gi, "url()");
  if (isPaletteSheet) css = css.replace(/^:root\s*\{[^}]*\}/m, "");
  // Text before "{" is a selector or an at-rule, before ";" or "}" a
  // declaration: rules nested in a rule are read too.
  const values: string[] = [];
  let pending = "";
  for (const ch of css) {
    if (ch === "{") {
      pending = "";
    } else if (ch === ";" || ch === "}") {
      const colon = pending.indexOf(":");
      if (colon >= 0 && pending.slice(colon + 1).trim() !== "") values.push(pending.slice(colon + 1).trim());
      pending = "";
    } else {
      pending += ch;
    }
  }
  return values;
}

// Inline style values: the string given to a key of a style object.
const STYLE_VALUE = /(?:^|[{,\s])"?[a-z][\w-]*"?\s*:\s*(["'`])((?:(?!\1).)*)\1/gim;

function inlineValues(text: string): string[] {
  return [...text.matchAll(STYLE_VALUE)].map((m) => m[2]);
}

describe("what counts as a colour literal", () => {
  it.each([
    ["#0f0f0f98", true],
    ["1px solid #396CD8", true],
    ["0 2px 2px rgba(0, 0, 0, 0.2)", true],
    ["hsl(210 50% 40%)", true],
    ["red", true],
    ["Red", true],
    ["1px solid white", true],
    ["var(--zinc-200)", false],
    ["var(--white)", false],
    ["0 2px 2px var(--black-a20)", false],
    ["transparent", false],
    ["currentColor", false],
    ["glow-gold 2s ease-in-out infinite", false],
    ['url("/backgrounds/red.png") center / cover', false],
    ['Inter, "Segoe UI", sans-serif', false],
  ])("%s is a colour literal: %s", (value, expected) => {
    expect(hasColourLiteral(value)).toBe(expected);
  });

  it("reads declaration values, nested rules' too, without the palette's block, selectors or comments", () => {
    const sheet =
      ":root {\n  --red-500: #ef4444;\n}\n/* #fff */\n.tan:hover {\n  color: var(--red-500);\n}\n" +
      ".screen {\n  outline-color: var(--zinc-700);\n  .part:hover {\n    fill: var(--white)\n  }\n}\n";
    expect(sheetValues(sheet, true)).toEqual(["var(--red-500)", "var(--zinc-700)", "var(--white)"]);
    expect(sheetValues(sheet, false)).toContain("#ef4444");
  });

  it("reads inline style values", () => {
    expect(inlineValues('<p class="auth-error" style={{ color: "red" }}>')).toEqual(["red"]);
    expect(inlineValues('const label = { display: "block", "border-color": "var(--zinc-700)" };')).toEqual([
      "block",
      "var(--zinc-700)",
    ]);
  });
});

describe("colours come from the palette", () => {
  it("in every sheet", () => {
    const sheets = files(SRC, /\.css$/);
    expect(sheets).toContain(PALETTE_SHEET);
    const offenders = sheets.flatMap((path) =>
      sheetValues(readFileSync(path, "utf8"), path === PALETTE_SHEET)
        .filter(hasColourLiteral)
        .map((value) => `${relative(SRC, path)}: ${value}`),
    );
    expect(offenders).toEqual([]);
  });

  it("in every inline style of the components", () => {
    const sources = files(SRC, /\.tsx$/);
    expect(sources.length).toBeGreaterThan(10);
    const offenders = sources.flatMap((path) =>
      inlineValues(readFileSync(path, "utf8"))
        .filter(hasColourLiteral)
        .map((value) => `${relative(SRC, path)}: ${value}`),
    );
    expect(offenders).toEqual([]);
  });
});
