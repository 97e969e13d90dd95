import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as api from "../../src/api/server";
import { API_BASE, normalizeBase, outsideAddress } from "../../src/config";

type Call = { url: string; init: RequestInit };
let calls: Call[];
let reply: () => Response;

beforeEach(() => {
  calls = [];
  reply = () => new Response("{}", { status: 200 });
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      calls.push({ url, init });
      return reply();
    }),
  );
});
afterEach(() => vi.unstubAllGlobals());

const ID = "pack/1?x=&#";
const ENC = "pack%2F1%3Fx%3D%26%23";

describe("base address", () => {
  it("has no trailing slash", () => {
    expect(API_BASE).toMatch(/^https?:\/\/[^/]+(\/[a-z-]+)?$/);
  });
  it.each([
    [undefined, "", "https://public.example"],
    ["", "", "https://public.example"],
    [undefined, "http://127.0.0.1:9", "http://127.0.0.1:9/svc"],
    ["https://own.example/", "http://127.0.0.1:9", "https://own.example"],
  ])("outside address: own %j, world %j → %j", (own, world, expected) => {
    expect(outsideAddress(own, "https://public.example", "/svc", world)).toBe(expected);
  });
  it.each([
    ["https://api.example.net/", "https://api.example.net"],
    [" https://api.example.net// ", "https://api.example.net"],
    ["https://api.example.net", "https://api.example.net"],
  ])("normalises %j", (value, expected) => {
    expect(normalizeBase(value)).toBe(expected);
  });
});

describe("requests", () => {
  it.each<[string, () => Promise<unknown>, string, string, RequestCredentials]>([
    ["modpack list", () => api.getModpackList(), "GET", "/api/modpack/list", "omit"],
    ["modpack info", () => api.getModpackInfo(ID), "GET", `/api/modpack/info?id=${ENC}`, "omit"],
    ["ad link", () => api.getAdLink(), "GET", "/ad/link", "omit"],
    ["can register", () => api.getCanRegister(), "GET", "/api/auth/can-register", "omit"],
    ["admin list", () => api.adminListModpacks(), "GET", "/api/modpack/", "include"],
    ["admin pack", () => api.adminGetModpack(ID), "GET", `/api/modpack/${ENC}`, "include"],
    ["delete pack", () => api.adminDeleteModpack(ID), "DELETE", `/api/modpack/${ENC}`, "include"],
    ["delete file", () => api.adminDeleteModFile("f 1"), "DELETE", "/api/modpack/mods/f%201", "include"],
    ["ad settings", () => api.adminGetAd(), "GET", "/api/ad", "include"],
  ])("%s goes to the right address with the right cookies", async (_n, call, method, path, credentials) => {
    await call();
    expect(calls).toHaveLength(1);
    expect(calls[0].url).toBe(API_BASE + path);
    expect(calls[0].init.method).toBe(method);
    expect(calls[0].init.credentials).toBe(credentials);
  });

  it.each<[string, () => Promise<unknown>, string, string, unknown]>([
    ["create", () => api.adminCreateModpack("T", "21"), "POST", "/api/modpack/create", { title: "T", javaVersion: "21" }],
    [
      "edit",
      () => api.adminUpdateModpack(ID, { title: "T", description: "D", javaVersion: "17", isNew: true }),
      "PATCH",
      `/api/modpack/${ENC}`,
      { title: "T", description: "D", javaVersion: "17", isNew: true },
    ],
    ["set default", () => api.adminSetDefaultModpack("p"), "PATCH", "/api/modpack/p", { isDefault: true }],
    [
      "switch file",
      () => api.adminPatchModFile("m", { optional: false }),
      "PATCH",
      "/api/modpack/mods/m",
      { optional: false },
    ],
    [
      "import",
      () => api.adminImportMrpack("a.mrpack", "QUJD", "p"),
      "POST",
      "/api/modpack/import",
      { filename: "a.mrpack", content: "QUJD", modpackId: "p" },
    ],
    [
      "apply",
      () => api.adminApplyImport({ index: 1 }, "p"),
      "POST",
      "/api/modpack/apply",
      { parsedData: { index: 1 }, modpackId: "p" },
    ],
  ])("%s sends its JSON body with the session", async (_n, call, method, path, body) => {
    await call();
    expect(calls[0].url).toBe(API_BASE + path);
    expect(calls[0].init.method).toBe(method);
    expect(calls[0].init.credentials).toBe("include");
    expect((calls[0].init.headers as Record<string, string>)["Content-Type"]).toBe("application/json");
    expect(JSON.parse(calls[0].init.body as string)).toEqual(body);
  });

  it("sends forms with their fields", async () => {
    const file = new Blob(["x"]);
    await api.adminUploadModFile(file, "p1");
    await api.adminUploadThumbnail("p 1", file);
    await api.adminSaveAd("https://shop.example", null);
    const [upload, thumb, ad] = calls.map((c) => c.init.body as FormData);
    expect([...upload.keys()]).toEqual(["file", "modpackId"]);
    expect(upload.get("modpackId")).toBe("p1");
    expect(calls[1].url).toBe(API_BASE + "/api/modpack/p%201/thumbnail");
    expect([...thumb.keys()]).toEqual(["thumbnail"]);
    expect([...ad.keys()]).toEqual(["redirectUrl"]);
    expect(calls.every((c) => c.init.headers === undefined)).toBe(true);
  });

  it("builds image addresses", () => {
    expect(api.modpackThumbnailUrl("a b")).toBe(API_BASE + "/api/modpack/thumbnail/a%20b");
    expect(api.adImageUrl()).toBe(API_BASE + "/ad");
    expect(api.adImageUrl(1700000000123)).toBe(API_BASE + "/ad?t=1700000000123");
  });
});

describe("operator sign-in", () => {
  it("posts the fields in order with the session cookies", async () => {
    await api.signUpEmail("a@b.c", "pw", "Ana");
    expect(calls[0].url).toBe(API_BASE + "/api/auth/sign-up/email");
    expect(calls[0].init.credentials).toBe("include");
    expect(calls[0].init.body).toBe('{"email":"a@b.c","password":"pw","name":"Ana"}');
  });

  it.each([
    [
      "a JSON refusal",
      () => new Response('{"message":"Invalid password"}', { status: 401, statusText: "Unauthorized" }),
      "Invalid password",
    ],
    ["a refusal that is not JSON", () => new Response("<html>", { status: 500, statusText: "Server Error" }), undefined],
  ])("turns %s into an error with status", async (_n, answer, message) => {
    reply = answer;
    const result = await api.signInEmail("a@b.c", "pw");
    expect(result.data).toBeNull();
    expect(result.error?.message).toBe(message);
    expect(result.error?.status).toBe(answer().status);
  });

  it("answers data on success and throws when no answer comes", async () => {
    expect(await api.signInEmail("a@b.c", "pw")).toEqual({ data: {}, error: null });
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => Promise.reject(new TypeError("Failed to fetch"))),
    );
    await expect(api.signInEmail("a@b.c", "pw")).rejects.toThrow("Failed to fetch");
  });
});

describe("operator request time-outs", () => {
  // A fetch that answers only when told to, and gives up when its signal aborts.
  function hangingFetch(bodyHangs: boolean) {
    vi.stubGlobal(
      "fetch",
      vi.fn(
        (_url: string, init: RequestInit) =>
          new Promise<Response>((resolve, reject) => {
            const signal = init.signal!;
            signal.addEventListener("abort", () => reject(signal.reason));
            if (!bodyHangs) return;
            const body = new ReadableStream({
              start(c) {
                c.enqueue(new TextEncoder().encode('{"modpa'));
                signal.addEventListener("abort", () => c.error(signal.reason));
              },
            });
            resolve(new Response(body, { status: 200 }));
          }),
      ),
    );
  }

  afterEach(() => vi.useRealTimers());

  it.each<[string, boolean, () => Promise<unknown>, number]>([
    ["a list that never answers", false, () => api.adminListModpacks(), api.SESSION_REQUEST_TIMEOUT_MS],
    ["a list whose body stops halfway", true, () => api.adminListModpacks(), api.SESSION_REQUEST_TIMEOUT_MS],
    [
      "an upload that never answers",
      false,
      () => api.adminUploadModFile(new Blob(["x"]), "p"),
      api.SESSION_UPLOAD_TIMEOUT_MS,
    ],
    [
      "an import that never answers",
      false,
      () => api.adminImportMrpack("p.mrpack", "eA==", "p"),
      api.SESSION_UPLOAD_TIMEOUT_MS,
    ],
    ["an apply that never answers", false, () => api.adminApplyImport({ index: {} }, "p"), api.SESSION_UPLOAD_TIMEOUT_MS],
    ["a sign-in that never answers", false, () => api.signInEmail("a@b.c", "pw"), api.SESSION_REQUEST_TIMEOUT_MS],
  ])("%s rejects once its time-out passed", async (_n, bodyHangs, call, limit) => {
    vi.useFakeTimers();
    hangingFetch(bodyHangs);
    let settled: "pending" | "rejected" | "resolved" = "pending";
    const pending = call().then(
      () => (settled = "resolved"),
      () => (settled = "rejected"),
    );
    await vi.advanceTimersByTimeAsync(limit - 1);
    expect(settled).toBe("pending");
    await vi.advanceTimersByTimeAsync(1);
    await pending;
    expect(settled).toBe("rejected");
  });

  it("keeps an answer without a body readable", async () => {
    reply = () => new Response(null, { status: 204 });
    expect((await api.adminDeleteModFile("m")).status).toBe(204);
  });
});
