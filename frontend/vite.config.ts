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
