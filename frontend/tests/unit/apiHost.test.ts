import { readFileSync } from "node:fs";
import { join } from "node:path";
import { expect, it } from "vitest";

it("the page's public server API is on the host the native build names for the update feed", async () => {
  const host = readFileSync(join(__dirname, "..", "..", "..", "config", "server_host"), "utf8").trim();
  const { outsideAddress } = await import("../../src/config");
  expect(outsideAddress(undefined, `https://${__VT_API_HOST__}`, "/server", "")).toBe(`https://${host}`);
});
