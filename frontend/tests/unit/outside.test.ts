import { afterEach, describe, expect, it, vi } from "vitest";
import { fetchAdLink, fetchPlayerCount, readPlayerCount } from "../../src/api/outside";

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("player count", () => {
  it.each<[string, unknown, { online: number; maxPlayers: number } | "throws"]>([
    ["online", { online: true, players: { online: 12, max: 100 } }, { online: 12, maxPlayers: 100 }],
    ["offline counts 0 of 0", { online: false, players: { online: 5, max: 9 } }, { online: 0, maxPlayers: 0 }],
    ["offline without players", { online: false }, { online: 0, maxPlayers: 0 }],
    ["online without players", { online: true }, "throws"],
    ["counts that are not numbers", { online: true, players: { online: "12", max: 100 } }, "throws"],
    ["no answer object", null, "throws"],
  ])("%s", (_name, answer, expected) => {
    if (expected === "throws") expect(() => readPlayerCount(answer)).toThrow();
    else expect(readPlayerCount(answer)).toEqual(expected);
  });

  it("gives up on a service that never answers", async () => {
    vi.stubGlobal(
      "fetch",
      (_url: string, init: RequestInit) =>
        new Promise((_resolve, reject) => init.signal!.addEventListener("abort", () => reject(init.signal!.reason))),
    );
    await expect(fetchPlayerCount("http://status.test/3/x", undefined, 50)).rejects.toThrow(/within 50 ms/);
  });
});

describe("advertisement link", () => {
  it.each<[string, number, string, string | null]>([
    ["an https address", 200, "https://shop.example/offer", "https://shop.example/offer"],
    ["an http address with a line end", 200, "http://shop.example/x\n", "http://shop.example/x"],
    ["a failure status", 404, "https://shop.example/offer", null],
    ["a file address", 200, "file:///etc/passwd", null],
    ["a script address", 200, "javascript:alert(1)", null],
    ["no address at all", 200, "not a link", null],
    ["an empty body", 204, "", null],
  ])("%s", async (_name, status, body, expected) => {
    vi.stubGlobal("fetch", async () => new Response(status === 204 ? null : body, { status }));
    await expect(fetchAdLink("http://api.test/ad/link")).resolves.toBe(expected);
  });
});
