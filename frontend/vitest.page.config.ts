import { defineConfig } from "vitest/config";

// Browser tests against the built page; one Chromium for the run, a
// context of its own for each file.
export default defineConfig({
  test: {
    include: ["tests/page/**/*.test.ts"],
    environment: "node",
    // Only a guard against a hung test: a long round takes 5 s here and over
    // 30 s on two busy cores, and the waits inside have limits of their own.
    testTimeout: 180_000,
    hookTimeout: 180_000,
    // Polls wait as long as Playwright's own waits (30 s): the default of
    // one second fails on a busy machine.
    expect: { poll: { timeout: 30_000 } },
    fileParallelism: false,
    globalSetup: ["tests/page/browserServer.ts"],
  },
});
