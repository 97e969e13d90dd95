import { afterEach, describe, expect, it, vi } from "vitest";
import { getMirrorProfile } from "../../src/api/profileMirror";
import { PROFILE_MIRROR_URL } from "../../src/config";

afterEach(() => vi.unstubAllGlobals());

describe("profile mirror", () => {
  it("asks for the encoded id without cookies and hands back the answer", async () => {
    const answer = new Response("{}", { status: 404 });
    const fetch = vi.fn(async (_url: string, _init: RequestInit) => answer);
    vi.stubGlobal("fetch", fetch);
    await expect(getMirrorProfile("ab/c?d")).resolves.toBe(answer);
    expect(fetch.mock.calls).toEqual([[`${PROFILE_MIRROR_URL}/mojang/v2/user/ab%2Fc%3Fd`, { credentials: "omit" }]]);
  });
});
