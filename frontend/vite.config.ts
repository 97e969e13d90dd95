/// <reference types="vitest/config" />
import { defineConfig, type Plugin } from "vite";
import solid from "vite-plugin-solid";
import { pageArtwork } from "./art/artwork.mjs";

// The launcher's own pictures, drawn at build time into the page's output.
function artwork(): Plugin {
  return {
    name: "vantorine-artwork",
    apply: "build",
    generateBundle() {
      for (const [fileName, source] of pageArtwork()) this.emitFile({ type: "asset", fileName, source });
    },
  };
}

export default defineConfig({
  plugins: [solid(), artwork()],
  // Root paths: the shell serves the build from the root of its own origin.
  base: "/",
  build: {
    outDir: "dist",
    target: "es2022",
    // One script and one style sheet; images stay files of their own.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  server: { port: 1420, strictPort: true },
  test: {
    include: ["tests/unit/**/*.test.ts"],
    environment: "node",
  },
});
