/// <reference types="vitest/config" />
import { readFileSync } from "node:fs";
import { defineConfig } from "vite";
import solid from "vite-plugin-solid";

// The server's host, one build setting for the core and the page:
// VT_API_HOST, else the default in config/server_host.
const apiHost =
  process.env.VT_API_HOST?.trim() ||
  readFileSync(new URL("../config/server_host", import.meta.url), "utf8").trim();

export default defineConfig({
  plugins: [solid()],
  define: { __VT_API_HOST__: JSON.stringify(apiHost) },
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
