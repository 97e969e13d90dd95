// The launcher's own pictures, drawn here: the page's background, logos and
// play-button pictures (emitted into the page's build by vite.config.ts),
// and the window and packaging icons with the vector logo (committed; run
// `node art/artwork.mjs --write` after changing a drawing).
import { writeFileSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Canvas, encodePng, hex, mix, random } from "./png.mjs";

// ---- pixel letters ----

const FONT = {
  J: ["XXXXX", "...X.", "...X.", "...X.", "X..X.", "X..X.", ".XX.."],
  U: ["X...X", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."],
  G: [".XXX.", "X...X", "X....", "X.XXX", "X...X", "X...X", ".XXX."],
  A: [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
  R: ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
};

// ---- the product logo: the initials VT on a diamond, 32 x 32 cells ----

const LOGO_V = [
  "XX...XX",
  "XX...XX",
  "XX...XX",
  "XX...XX",
  "XX...XX",
  ".XX.XX.",
  ".XX.XX.",
  "..XXX..",
  "..XXX..",
  "...X...",
];
const LOGO_T = [
  "XXXXXXX",
  "XXXXXXX",
  "..XXX..",
  "..XXX..",
  "..XXX..",
  "..XXX..",
  "..XXX..",
  "..XXX..",
  "..XXX..",
  "..XXX..",
];

const PURPLE = hex("#a855f7");
const BLUE = hex("#3b82f6");

/** The logo's cells: null where transparent. */
export function logoCells() {
  const n = 32;
  const cells = Array.from({ length: n }, () => Array(n).fill(null));
  const c = (n - 1) / 2;
  for (let y = 0; y < n; y++) {
    for (let x = 0; x < n; x++) {
      const d = Math.abs(x - c) + Math.abs(y - c);
      const along = (x + y) / (2 * (n - 1));
      if (d <= c - 0.5 && d > c - 2.5) cells[y][x] = mix(PURPLE, BLUE, along);
      else if (d <= c - 2.5 && d > c - 3.5) cells[y][x] = hex("#0b0a16");
      else if (d <= c - 3.5) cells[y][x] = mix(hex("#241b3d"), hex("#151a33"), along);
    }
  }
  const letter = (rows, ox, oy) => {
    rows.forEach((row, j) =>
      [...row].forEach((ch, i) => {
        if (ch !== "X") return;
        // Shadow first, then the letter, lit from the top.
        const sx = ox + i + 1;
        const sy = oy + j + 1;
        if (cells[sy][sx] && !isLetter(sx, sy)) cells[sy][sx] = hex("#07060d");
      }),
    );
    rows.forEach((row, j) =>
      [...row].forEach((ch, i) => {
        if (ch === "X") cells[oy + j][ox + i] = mix(hex("#ffffff"), hex("#d8c8ff"), j / (rows.length - 1));
      }),
    );
  };
  const lettersAt = new Set();
  const isLetter = (x, y) => lettersAt.has(`${x},${y}`);
  const mark = (rows, ox, oy) =>
    rows.forEach((row, j) => [...row].forEach((ch, i) => ch === "X" && lettersAt.add(`${ox + i},${oy + j}`)));
  mark(LOGO_V, 8, 11);
  mark(LOGO_T, 16, 11);
  letter(LOGO_V, 8, 11);
  letter(LOGO_T, 16, 11);
  return cells;
}

function logoCanvas(cellSize) {
  const cells = logoCells();
  const canvas = new Canvas(cells.length * cellSize, cells.length * cellSize);
  cells.forEach((row, y) =>
    row.forEach((colour, x) => colour && canvas.rect(x * cellSize, y * cellSize, cellSize, cellSize, colour)),
  );
  return canvas;
}

/** The vector logo: the same cells as squares, one path per colour. */
export function logoSvg() {
  const byColour = new Map();
  logoCells().forEach((row, y) => {
    let x = 0;
    while (x < row.length) {
      const colour = row[x];
      if (!colour) {
        x++;
        continue;
      }
      const key = `#${colour
        .slice(0, 3)
        .map((v) => v.toString(16).padStart(2, "0"))
        .join("")}`;
      let end = x + 1;
      while (end < row.length && row[end] && row[end].join() === colour.join()) end++;
      byColour.set(key, (byColour.get(key) ?? "") + `M${x} ${y}h${end - x}v1h-${end - x}z`);
      x = end;
    }
  });
  const paths = [...byColour].map(([fill, d]) => `<path fill="${fill}" d="${d}"/>`).join("");
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" shape-rendering="crispEdges">${paths}</svg>\n`;
}

// ---- the background: a night valley in pixel art, drawn at a quarter ----

function background() {
  const W = 480;
  const H = 253;
  const rnd = random(7);
  const c = new Canvas(W, H);
  const bayer = [
    [0, 8, 2, 10],
    [12, 4, 14, 6],
    [3, 11, 1, 9],
    [15, 7, 13, 5],
  ];
  const sky = [
    "#0a0920",
    "#110d2e",
    "#1a1240",
    "#24164d",
    "#321a58",
    "#43205f",
    "#582763",
    "#6e2f66",
    "#873a69",
    "#a04a6a",
  ].map(hex);
  const horizon = 170;
  for (let y = 0; y < H; y++) {
    const t = Math.min(1, y / horizon) * (sky.length - 1);
    for (let x = 0; x < W; x++) {
      const band = Math.min(sky.length - 1, Math.floor(t + bayer[y % 4][x % 4] / 16));
      c.set(x, y, sky[band]);
    }
  }
  // Stars, thinner towards the horizon.
  for (let i = 0; i < 260; i++) {
    const x = Math.floor(rnd() * W);
    const y = Math.floor(rnd() * rnd() * 150);
    const bright = rnd();
    c.set(x, y, bright > 0.85 ? hex("#fff6d8") : bright > 0.5 ? hex("#c9c2ff") : hex("#7d73b8"));
    if (bright > 0.95) {
      for (const [dx, dy] of [
        [1, 0],
        [-1, 0],
        [0, 1],
        [0, -1],
      ])
        c.set(x + dx, y + dy, hex("#8f86d0"));
    }
  }
  // The moon with its halo.
  const mx = 372;
  const my = 52;
  for (let y = my - 40; y <= my + 40; y++) {
    for (let x = mx - 40; x <= mx + 40; x++) {
      const d = Math.hypot(x - mx, y - my);
      if (d <= 20) {
        const crater =
          Math.hypot(x - mx + 6, y - my + 4) < 5 ||
          Math.hypot(x - mx - 7, y - my - 6) < 3.5 ||
          Math.hypot(x - mx - 3, y - my + 9) < 2.5;
        c.set(x, y, crater ? hex("#d9d0b8") : d > 17 ? hex("#efe6cc") : hex("#fbf4de"));
      } else if (d <= 34 && (d <= 26 || bayer[y % 4][x % 4] < (34 - d) * 2)) {
        c.set(x, y, [255, 240, 210, 36]);
      }
    }
  }
  // Mountain ranges, far to near.
  const ridge = (seed, base, amp, roughness) => {
    const r = random(seed);
    const waves = Array.from({ length: 5 }, (_, k) => ({
      f: (k + 1) * roughness * (0.6 + r()),
      p: r() * 6.28,
      a: amp / (k + 1.3),
    }));
    return (x) => base - waves.reduce((s, w) => s + w.a * Math.sin(x * w.f + w.p), 0);
  };
  const layers = [
    { top: ridge(11, 150, 26, 0.012), fill: hex("#3a2160"), lit: hex("#4d2b73") },
    { top: ridge(23, 178, 22, 0.018), fill: hex("#2a1848"), lit: hex("#372059") },
    { top: ridge(37, 205, 14, 0.026), fill: hex("#1b1030"), lit: hex("#24153d") },
  ];
  for (const layer of layers) {
    for (let x = 0; x < W; x++) {
      const top = Math.round(layer.top(x));
      const slope = layer.top(x + 1) - layer.top(x);
      for (let y = Math.max(0, top); y < H; y++) c.set(x, y, slope < 0 && y - top < 6 ? layer.lit : layer.fill);
    }
  }
  // A lake in the valley, with the moon's light on it.
  const lakeTop = 214;
  for (let y = lakeTop; y < 232; y++) {
    const half = Math.round(150 - (y - lakeTop) * 4 + Math.sin(y) * 2);
    for (let x = 240 - half; x < 240 + half; x++) {
      const glint = Math.abs(x - mx + 40 + (y % 3) * 3) < 14 - (y - lakeTop) * 0.5 && (x + y * 3) % 7 < 3;
      c.set(x, y, glint ? hex("#c9a8c8") : (y + (x >> 3)) % 5 === 0 ? hex("#3d2a5e") : hex("#2d1f4c"));
    }
  }
  // The castle on the far-left hill with lit windows.
  const cx = 92;
  const hill = Math.round(layers[1].top(cx)) + 2;
  const castle = [
    [cx - 20, 26, 10],
    [cx - 8, 40, 16],
    [cx + 10, 30, 10],
  ];
  for (const [x0, h, w] of castle) {
    c.rect(x0, hill - h, w, h, hex("#140c24"));
    for (let i = 0; i < w; i += 3) c.rect(x0 + i, hill - h - 2, 2, 2, hex("#140c24"));
    for (let wy = hill - h + 5; wy < hill - 4; wy += 7)
      for (let wx = x0 + 2; wx < x0 + w - 2; wx += 4) c.rect(wx, wy, 1, 2, hex("#ffc86b"));
  }
  c.rect(cx - 2, hill - 52, 4, 12, hex("#140c24"));
  c.set(cx, hill - 54, hex("#ff9f43"));
  // Pine forest in front.
  const pr = random(41);
  for (let i = 0; i < 90; i++) {
    const x = Math.floor(pr() * W);
    const base = H - Math.floor(pr() * 8);
    const h = 18 + Math.floor(pr() * 26);
    const dark = pr() > 0.5 ? hex("#0b0716") : hex("#0f0a1e");
    for (let j = 0; j < h; j++) {
      const half = Math.floor(((j / h) * h) / 3.2) - (j % 5 === 4 ? 1 : 0);
      c.rect(x - half, base - h + j, half * 2 + 1, 1, dark);
    }
  }
  c.rect(0, H - 6, W, 6, hex("#0b0716"));
  return c.scaled(4, 1009);
}

// ---- the alternate logo: a sunset over the sea, smooth like a photograph ----

function alternateLogo() {
  const W = 591;
  const H = 512;
  const c = new Canvas(W, H);
  const sea = 330;
  const sunX = 295;
  const sunY = 300;
  const skyStops = [
    [0, hex("#1b1447")],
    [0.45, hex("#6b2f7a")],
    [0.75, hex("#e0566b")],
    [1, hex("#ffb35c")],
  ];
  const at = (stops, t) => {
    for (let i = 1; i < stops.length; i++) {
      if (t <= stops[i][0])
        return mix(stops[i - 1][1], stops[i][1], (t - stops[i - 1][0]) / (stops[i][0] - stops[i - 1][0]));
    }
    return stops[stops.length - 1][1];
  };
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      let colour;
      if (y < sea) {
        colour = at(skyStops, y / sea);
        const d = Math.hypot(x - sunX, y - sunY);
        const glow = Math.max(0, 1 - d / 260);
        colour = mix(colour, hex("#ffd27a"), glow * glow * 0.8);
        if (d < 58) colour = mix(hex("#fff3c4"), hex("#ffd36b"), d / 58);
      } else {
        const depth = (y - sea) / (H - sea);
        colour = mix(hex("#5a2a63"), hex("#120d2c"), Math.sqrt(depth));
        const spread = 40 + depth * 140;
        const dx = Math.abs(x - sunX);
        const ripple = 0.5 + 0.5 * Math.sin(y * 0.9 + Math.sin(x * 0.05) * 2);
        if (dx < spread) colour = mix(colour, hex("#ffc46b"), (1 - dx / spread) * ripple * (1 - depth * 0.7));
      }
      c.set(x, y, colour);
    }
  }
  // An island with a lighthouse, dark against the sun.
  for (let x = 60; x < 250; x++) {
    const top = sea - Math.round(34 * Math.sin(((x - 60) / 190) * Math.PI) ** 0.7);
    c.rect(x, top, 1, sea - top + 1, hex("#1a0f24"));
  }
  c.rect(170, sea - 104, 14, 74, hex("#1a0f24"));
  c.rect(166, sea - 112, 22, 8, hex("#1a0f24"));
  c.rect(172, sea - 124, 10, 12, hex("#ffe29a"));
  c.rect(169, sea - 128, 16, 4, hex("#1a0f24"));
  return c;
}

// ---- the play-button pictures: JUGAR in pixel letters, 90 x 26 cells of 5 px ----

export const BUTTON_STYLES = {
  off: { fill: "#5b5b66", band: "#6e6e7a", light: "#a3a3b0", dark: "#34343c", shadow: "#1f1f25" },
  on: { fill: "#7c3aed", band: "#8b5cf6", light: "#d4c6ff", dark: "#4c1d95", shadow: "#240c52" },
  salir: { fill: "#c81e1e", band: "#e03636", light: "#ffb4b4", dark: "#7f1d1d", shadow: "#3d0808" },
};

function playButton(style) {
  const s = Object.fromEntries(Object.entries(BUTTON_STYLES[style]).map(([k, v]) => [k, hex(v)]));
  const W = 90;
  const H = 26;
  const c = new Canvas(W, H);
  const cut = (x, y) => {
    const dx = Math.min(x, W - 1 - x);
    const dy = Math.min(y, H - 1 - y);
    return dx + dy < 2;
  };
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      if (cut(x, y)) continue;
      const edge =
        cut(x - 1, y) ||
        cut(x + 1, y) ||
        cut(x, y - 1) ||
        cut(x, y + 1) ||
        x === 0 ||
        y === 0 ||
        x === W - 1 ||
        y === H - 1;
      let colour = s.fill;
      if (edge) colour = hex("#0c0c10");
      else if (y === 1 || x === 1) colour = s.light;
      else if (y === H - 2 || x === W - 2 || y === H - 3) colour = s.dark;
      else if (y < H / 2) colour = s.band;
      c.set(x, y, colour);
    }
  }
  const word = "JUGAR";
  const scale = 2;
  const advance = 5 * scale + 2;
  const width = word.length * advance - 2;
  const ox = Math.floor((W - width) / 2);
  const oy = Math.floor((H - 7 * scale) / 2);
  for (const pass of ["shadow", "letter"]) {
    [...word].forEach((ch, n) => {
      FONT[ch].forEach((row, j) =>
        [...row].forEach((bit, i) => {
          if (bit !== "X") return;
          const x = ox + n * advance + i * scale + (pass === "shadow" ? 1 : 0);
          const y = oy + j * scale + (pass === "shadow" ? 1 : 0);
          c.rect(x, y, scale, scale, pass === "shadow" ? s.shadow : hex("#ffffff"));
        }),
      );
    });
  }
  return c.scaled(5);
}

// ---- icon containers ----

function ico(images) {
  const head = Buffer.alloc(6 + images.length * 16);
  head.writeUInt16LE(0, 0);
  head.writeUInt16LE(1, 2);
  head.writeUInt16LE(images.length, 4);
  let offset = head.length;
  images.forEach(({ size, png }, i) => {
    const e = 6 + i * 16;
    head[e] = size >= 256 ? 0 : size;
    head[e + 1] = size >= 256 ? 0 : size;
    head.writeUInt16LE(1, e + 4);
    head.writeUInt16LE(32, e + 6);
    head.writeUInt32LE(png.length, e + 8);
    head.writeUInt32LE(offset, e + 12);
    offset += png.length;
  });
  return Buffer.concat([head, ...images.map((i) => i.png)]);
}

function icns(entries) {
  const parts = entries.map(({ type, png }) => {
    const h = Buffer.alloc(8);
    h.write(type, 0, "ascii");
    h.writeUInt32BE(png.length + 8, 4);
    return Buffer.concat([h, png]);
  });
  const h = Buffer.alloc(8);
  h.write("icns", 0, "ascii");
  h.writeUInt32BE(8 + parts.reduce((n, p) => n + p.length, 0), 4);
  return Buffer.concat([h, ...parts]);
}

// ---- what the script makes ----

/** The page's pictures: request path (no leading "/") -> PNG bytes. */
export function pageArtwork() {
  return new Map([
    ["backgrounds/0.png", background().png(3)],
    ["logo.png", logoCanvas(32).png(4)],
    ["logo2.png", alternateLogo().png(3)],
    ["buttons/button_jugar_off.png", playButton("off").png(4)],
    ["buttons/button_jugar_on.png", playButton("on").png(4)],
    ["buttons/button_salir.png", playButton("salir").png(4)],
  ]);
}

/** The committed pictures: path from the repository root -> bytes or text. */
export function committedArtwork() {
  const png = (cell) => logoCanvas(cell).png(4);
  const p32 = png(1);
  const p128 = png(4);
  const p256 = png(8);
  return new Map([
    ["config/icons/32x32.png", p32],
    ["config/icons/128x128.png", p128],
    ["config/icons/128x128@2x.png", p256],
    [
      "config/icons/icon.ico",
      ico([
        { size: 32, png: p32 },
        { size: 256, png: p256 },
      ]),
    ],
    [
      "config/icons/icon.icns",
      icns([
        { type: "ic07", png: p128 },
        { type: "ic08", png: p256 },
      ]),
    ],
    // The default window icon: 32 x 32, RGBA, rows from the top, not compressed.
    ["config/icons/window_icon.rgba", Buffer.from(logoCanvas(1).rgba())],
    ["frontend/src/assets/logo.svg", logoSvg()],
  ]);
}

export const REPO_ROOT = join(dirname(fileURLToPath(import.meta.url)), "..", "..");

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const write = (root, files) => {
    for (const [rel, bytes] of files) {
      const path = join(root, rel);
      mkdirSync(dirname(path), { recursive: true });
      writeFileSync(path, bytes);
      console.log(`${rel} ${bytes.length} bytes`);
    }
  };
  const out = process.argv.indexOf("--page");
  if (process.argv.includes("--write")) write(REPO_ROOT, committedArtwork());
  if (out > 0) write(process.argv[out + 1], pageArtwork());
  if (!process.argv.includes("--write") && out < 0) console.log("usage: node art/artwork.mjs --write | --page DIR");
}

export { encodePng };
