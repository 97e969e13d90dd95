/// <reference types="vitest/config" />
import { readFileSync } from "node:fs";
import { defineConfig, type Plugin } from "vite";
import solid from "vite-plugin-solid";
import { pageArtwork } from "./art/artwork.mjs";
import { securityPolicy } from "./securityPolicy";

// The launcher's own pictures, drawn once per build into the page's output.
let drawn: Map<string, Buffer> | undefined;
const pictures = () => (drawn ??= pageArtwork());

function artwork(): Plugin {
  return {
    name: "vantorine-artwork",
    apply: "build",
    generateBundle() {
      for (const [fileName, source] of pictures()) this.emitFile({ type: "asset", fileName, source });
    },
  };
}

// The sheets' root addresses of drawn pictures ("/backgrounds/0.png") name no
// file before the build: left as written, without Vite looking for one.
const isDrawnPicture = (id: string) => id.startsWith("/") && pictures().has(id.slice(1));

// The server's host, one build setting for the core and the page:
// VT_API_HOST, else the default in config/server_host.
const apiHost =
  process.env.VT_API_HOST?.trim() || readFileSync(new URL("../config/server_host", import.meta.url), "utf8").trim();

export default defineConfig({
  plugins: [solid(), artwork(), securityPolicy(apiHost)],
  define: { __VT_API_HOST__: JSON.stringify(apiHost) },
  // Root paths: the shell serves the build from the root of its own origin.
  base: "/",
  build: {
    outDir: "dist",
    target: "es2022",
    // The sheets nest their rules under each screen's root class; the build
    // writes them out flat, as engines without nesting read them.
    cssTarget: "chrome111",
    // The start script and one style sheet; the 3D skin viewer is a chunk of
    // its own, loaded by the skin selector. Images stay files of their own.
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 600,
    modulePreload: { polyfill: false },
    rollupOptions: { external: isDrawnPicture },
  },
  server: { port: 1420, strictPort: true },
  test: {
    include: ["tests/unit/**/*.test.ts"],
    environment: "node",
  },
});
