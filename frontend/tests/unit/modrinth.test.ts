import { beforeEach, describe, expect, it, vi } from "vitest";
import { createModrinthDetailsSource, modrinthProjectId, UNKNOWN_AUTHOR } from "../../src/api/modrinth";
import { MODRINTH_API_URL } from "../../src/config";
import { createLimiter } from "../../src/core/limiter";
import { deferred, installFetch, json, settle } from "./fakeFetch";

beforeEach(() => {
  vi.unstubAllGlobals();
});

describe("project id in a file address", () => {
  it.each<[string, string | null]>([
    ["https://cdn.modrinth.com/data/AANobbMI/versions/mc1.20.1-0.5.3/sodium.jar", "AANobbMI"],
    ["https://cdn.example/x/data/P1/versions/v/data/P2/versions/w.jar", "P1"],
    ["https://cdn.modrinth.com/data/AANobbMI/sodium.jar", null],
    ["https://cdn.modrinth.com/data//versions/1/x.jar", null],
    ["https://example.com/files/mod.jar", null],
  ])("%s gives %j", (url, id) => {
    expect(modrinthProjectId(url)).toBe(id);
  });
});

const always = () => true;

describe("details", () => {
  it.each<[string, unknown, unknown, string]>([
    [
      "the owner's name",
      "t1",
      [
        { role: "Member", user: { username: "helper" } },
        { role: "Owner", user: { username: "jelly" } },
      ],
      "jelly",
    ],
    ["unknown without a team", undefined, null, UNKNOWN_AUTHOR],
    ["unknown without an owner", "t1", [{ role: "Member", user: { username: "helper" } }], UNKNOWN_AUTHOR],
    ["unknown for an owner with no name", "t1", [{ role: "Owner", user: { username: "" } }], UNKNOWN_AUTHOR],
  ])("name %s as author", async (_name, team, members, author) => {
    const log = installFetch((url) =>
      url.includes("/v2/team/")
        ? json(members)
        : json({ title: "Sodium", description: "fast", icon_url: "http://i/x.png", team }),
    );
    const source = createModrinthDetailsSource();
    expect(await source.get("AANobbMI", always)).toEqual({
      title: "Sodium",
      description: "fast",
      icon_url: "http://i/x.png",
      author,
    });
    expect(log.urls.length).toBe(team === undefined ? 1 : 2);
  });

  it("keeps an empty title and gives nothing for a project that is not found", async () => {
    installFetch((url) => (url.endsWith("/missing") ? json({ error: "not_found" }, 404) : json({ title: "" })));
    const source = createModrinthDetailsSource();
    expect((await source.get("x", always))?.title).toBe("");
    expect(await source.get("missing", always)).toBeNull();
  });

  it("percent-encodes the ids it puts into addresses", async () => {
    const log = installFetch((url) => (url.includes("/v2/team/") ? json([]) : json({ title: "t", team: "a/b c" })));
    await createModrinthDetailsSource().get("p?x=1#y", always);
    expect(log.urls).toEqual([
      `${MODRINTH_API_URL}/v2/project/p%3Fx%3D1%23y`,
      `${MODRINTH_API_URL}/v2/team/a%2Fb%20c/members`,
    ]);
  });

  it("asks once per project for the life of the page, but asks again after a failure", async () => {
    let teamFails = true;
    const log = installFetch((url) => {
      if (!url.includes("/v2/team/")) return json({ title: "t", team: "T" });
      return teamFails ? json({}, 503) : json([{ role: "Owner", user: { username: "o" } }]);
    });
    const source = createModrinthDetailsSource();
    expect((await source.get("p", always))?.author).toBe(UNKNOWN_AUTHOR);
    teamFails = false;
    expect((await source.get("p", always))?.author).toBe("o");
    const asked = log.urls.length;
    await Promise.all([source.get("p", always), source.get("p", always)]);
    expect(log.urls.length).toBe(asked);
  });

  it("keeps at most four requests open for a pack of 300 entries and answers them all", async () => {
    const log = installFetch(async (url) => {
      await new Promise((r) => setTimeout(r, 1));
      return url.includes("/v2/team/")
        ? json([{ role: "Owner", user: { username: "o" } }])
        : json({ title: url, team: "T" });
    });
    const source = createModrinthDetailsSource();
    const ids = Array.from({ length: 300 }, (_, i) => `p${i}`);
    const answers = await Promise.all(ids.map((id) => source.get(id, always)));
    expect(answers.every((a) => a !== null)).toBe(true);
    expect(log.urls.length).toBe(600);
    expect(log.maxOpen).toBe(4);
  });

  it("sends nothing more for a caller that stopped wanting the answers", async () => {
    const gate = deferred<void>();
    const log = installFetch(async () => {
      await gate.promise;
      return json({ title: "t" });
    });
    const source = createModrinthDetailsSource();
    let wanted = true;
    const pending = Array.from({ length: 10 }, (_, i) => source.get(`p${i}`, () => wanted));
    await settle();
    expect(log.urls.length).toBe(4);
    wanted = false;
    gate.resolve();
    await Promise.all(pending);
    expect(log.urls.length).toBe(4);
  });
});

describe("limiter", () => {
  it("goes on with the queue after a task fails", async () => {
    const limiter = createLimiter(1);
    const failed = limiter.run(() => Promise.reject(new Error("down")));
    const next = limiter.run(() => Promise.resolve("ran"));
    await expect(failed).rejects.toThrow("down");
    await expect(next).resolves.toBe("ran");
    expect(limiter.running).toBe(0);
  });
});
