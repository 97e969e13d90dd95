/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import solid from "vite-plugin-solid";

export default defineConfig({
  plugins: [solid()],
  // Root paths: the shell serves the build from the root of its own origin.
  base: "/",
  build: {
    outDir: "dist",
    target: "es2022",
    // The start script and one style sheet; the 3D skin viewer is a chunk of
    // its own, loaded by the skin selector. Images stay files of their own.
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 600,
    modulePreload: { polyfill: false },
  },
  server: { port: 1420, strictPort: true },
  test: {
    include: ["tests/unit/**/*.test.ts"],
    environment: "node",
  },
});
