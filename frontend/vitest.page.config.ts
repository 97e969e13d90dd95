import { defineConfig } from "vitest/config";

// Browser tests against the built page; one Chromium for the run, a
// context of its own for each file.
export default defineConfig({
  test: {
    include: ["tests/page/**/*.test.ts"],
    environment: "node",
    testTimeout: 30_000,
    hookTimeout: 60_000,
    fileParallelism: false,
    globalSetup: ["tests/page/browserServer.ts"],
  },
});
