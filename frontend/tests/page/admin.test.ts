// The operator area against the stand-in world's server API: sign-in and
// registration, the panel's round trips, the import, the advertisement.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { settledScreen, type FakeResponses } from "./harness";
import { apiCalls, formFields, line, mrpack, operatorSession, OPERATOR } from "./operator";
import { useWorldHarness } from "./worldHarness";

const ARTIFACTS = join(import.meta.dirname, "..", "..", "..", "build", "test-artifacts");
const DONE = { vt_setup_done: "true" };

// How long the ended session's notice shows before the sign-in.
const SESSION_NOTICE_MS = 2500;

const ctx = useWorldHarness();
let api: string;
beforeAll(() => {
  api = ctx.world.url + "/server";
  mkdirSync(ARTIFACTS, { recursive: true });
});

// Scripted answers skip the world's handlers, so they carry the page's CORS headers themselves.
const cors = () => ({
  "Access-Control-Allow-Origin": new URL(ctx.h.url).origin,
  "Access-Control-Allow-Credentials": "true",
});
// A head, then the connection ends inside the body: the request fails without the browser trying again.
const cutShort = () => ({ status: 200, body: '{"ok": true, "padding": "xxxxxxxx"}', drop_after: 4, headers: cors() });

const open = (path: string, responses: FakeResponses = {}) => ctx.h.open({ path, storage: DONE, responses });

async function screenAt(page: Page, path: string, screen: string) {
  await page.waitForFunction((p) => location.pathname === p, path);
  expect(await settledScreen(page)).toEqual({ path, screen });
}

/** The panel, shown with an operator's session. */
async function panel(responses: FakeResponses = {}): Promise<Page> {
  const page = await open("/login", responses);
  await operatorSession(page, api);
  await page.goto(ctx.h.url + "/admin");
  await page.waitForSelector("[data-screen=AdminPanel]");
  return page;
}

/** Fills the sign-in or registration fields, by placeholder, and submits the form. */
async function submit(page: Page, fields: Record<string, string>) {
  for (const [placeholder, value] of Object.entries(fields)) await page.fill(`input[placeholder=${placeholder}]`, value);
  await page.click("button[type=submit]");
}

async function createPack(page: Page, title: string, java = "21") {
  const before = await page.locator(".pack-row").count();
  await page.click(".pack-new");
  await page.fill(".new-title", title);
  await page.selectOption(".new-java", java);
  await page.click(".pack-create");
  await page.waitForFunction((n) => document.querySelectorAll(".pack-row").length === n, before + 1);
}

async function until(cond: () => Promise<boolean>, ms = 5000) {
  const end = Date.now() + ms;
  while (!(await cond())) {
    if (Date.now() > end) throw new Error("condition not met in time");
    await new Promise((r) => setTimeout(r, 50));
  }
}

const fakeCalls = (page: Page) =>
  page.evaluate(() => (window as any).__fake.calls as { cmd: string; args: Record<string, unknown> }[]);

const alerts = async (page: Page) =>
  (await fakeCalls(page)).filter((c) => c.cmd === "plugin:dialog|message").map((c) => c.args.message);

describe("sign-in and registration", () => {
  it("registration open: /login leads to /register, which signs the operator up into the panel", async () => {
    const page = await open("/login");
    await screenAt(page, "/register", "AdminRegister");
    await submit(page, { Name: OPERATOR.name, Email: OPERATOR.email, Password: OPERATOR.password });
    await screenAt(page, "/admin", "AdminPanel");
    const signUp = (await apiCalls(ctx.world)).find((r) => r.path.endsWith("/sign-up/email"))!;
    expect(signUp.body).toBe(JSON.stringify({ email: OPERATOR.email, password: OPERATOR.password, name: OPERATOR.name }));
    // The session cookie came back with the panel's list request.
    const list = (await apiCalls(ctx.world)).find((r) => line(r) === "GET /api/modpack/")!;
    expect(list.headers.cookie).toMatch(/vt_operator_session=/);
    await page.waitForSelector("text=Select or create a modpack to get started.");
    // Nothing of the password stays in the page's storage.
    const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));
    expect(stored).not.toContain(OPERATOR.password);
  });

  it("registration closed: /register leads to /login; a wrong password shows the server's text, the right one the panel", async () => {
    await ctx.world.setState({ operator_can_register: false });
    let checks = 0;
    const page = await ctx.h.open({
      path: "/register",
      storage: DONE,
      beforeLoad: async (p) => {
        p.on("requestfinished", (r) => {
          if (new URL(r.url()).pathname.endsWith("/api/auth/can-register")) checks++;
        });
      },
    });
    await screenAt(page, "/login", "AdminLogin");
    // The sign-in screen asks again on its own; answered while registration is
    // opened below for the session, it would send the page back to /register.
    await expect.poll(() => checks).toBe(2);
    await ctx.world.setState({ operator_can_register: true });
    await operatorSession(page, api);
    await ctx.world.setState({ operator_can_register: false });
    await page.fill("input[placeholder=Email]", OPERATOR.email);
    await page.fill("input[placeholder=Password]", "wrong");
    await page.click("button[type=submit]");
    await page.waitForSelector(".auth-error");
    expect(await page.textContent(".auth-error")).toBe("Invalid email or password");
    await page.screenshot({ path: join(ARTIFACTS, "admin-login-error.png") });
    // The red line stands above the first input.
    expect(await page.evaluate(() => document.querySelector("form")!.firstElementChild!.className)).toBe("auth-error");
    await page.fill("input[placeholder=Password]", OPERATOR.password);
    await page.click("button[type=submit]");
    await screenAt(page, "/admin", "AdminPanel");
  });

  it.each([
    ["/login", "sign-in", { status: 401, body: '{"message":"Too many attempts"}' }, "Too many attempts"],
    ["/login", "sign-in", { status: 500, body: "<html>oops</html>" }, "Login failed"],
    ["/login", "sign-in", { status: 400, body: '{"message":""}' }, "Login failed"],
    ["/register", "sign-up", { status: 422, body: '{"message":"Password too short"}' }, "Password too short"],
    ["/register", "sign-up", { status: 502, body: "bad gateway" }, "Registration failed"],
    ["/login", "sign-in", { close: true }, null],
    ["/register", "sign-up", { drop_after: 3, body: '{"message":"cut"}' }, null],
  ])("%s with a %s answer %j shows %j", async (path, kind, fault, shown) => {
    await ctx.world.setState({ operator_can_register: path === "/register" });
    await ctx.world.script({ path: `/server/api/auth/${kind}/email`, method: "POST", headers: cors(), ...fault });
    const page = await open(path);
    await settledScreen(page);
    if (path === "/register") await page.fill("input[placeholder=Name]", "Op");
    await page.fill("input[placeholder=Email]", "op@example.test");
    await page.fill("input[placeholder=Password]", "pw");
    await page.click("button[type=submit]");
    await until(async () => (await apiCalls(ctx.world)).some((r) => r.path.endsWith(`/${kind}/email`)));
    if (shown === null) {
      await page.waitForTimeout(500);
      expect(await page.locator(".auth-error").count()).toBe(0);
    } else {
      await page.waitForSelector(".auth-error");
      expect(await page.textContent(".auth-error")).toBe(shown);
    }
    expect(new URL(page.url()).pathname).toBe(path);
    // A connection closed without an answer may be tried again by the browser itself.
    expect((await apiCalls(ctx.world)).filter((r) => r.path.endsWith(`/${kind}/email`)).length).toBeGreaterThanOrEqual(1);
  });

  it.each([
    ["an empty password", "op@example.test", ""],
    ["a malformed e-mail address", "not-an-address", "pw"],
  ])("with %s nothing is sent", async (_n, email, password) => {
    await ctx.world.setState({ operator_can_register: false });
    const page = await open("/login");
    await settledScreen(page);
    await page.fill("input[placeholder=Email]", email);
    await page.fill("input[placeholder=Password]", password);
    await page.click("button[type=submit]");
    await page.waitForTimeout(300);
    expect((await apiCalls(ctx.world)).map(line)).toEqual(["GET /api/auth/can-register"]);
    expect(await page.evaluate(() => !document.querySelector("form")!.checkValidity())).toBe(true);
  });

  it("the ADMIN sequence typed on the registration screen leaves for /login and comes back with empty fields", async () => {
    const page = await open("/register");
    await screenAt(page, "/register", "AdminRegister");
    await page.click("input[placeholder=Name]");
    await page.keyboard.type("admin");
    await page.waitForFunction(() => (window as any).__screens.filter((s: string) => s === "AdminRegister").length === 2);
    await screenAt(page, "/register", "AdminRegister");
    expect(await page.inputValue("input[placeholder=Name]")).toBe("");
  });
});

describe("panel: modpacks", () => {
  it("without a session the list stays empty", async () => {
    const page = await open("/login");
    await page.context().clearCookies();
    await page.goto(ctx.h.url + "/admin");
    await page.waitForSelector("text=Select or create a modpack to get started.");
    expect(await page.locator(".pack-row").count()).toBe(0);
  });

  it("creates packs: blanks around a title are sent, a title of blanks sends nothing, the first pack is selected", async () => {
    const page = await panel();
    await page.click(".pack-new");
    await page.fill(".new-title", "   ");
    await page.click(".pack-create");
    await createPack(page, "  Hollow Pack  ", "17");
    const create = (await apiCalls(ctx.world)).filter((r) => line(r) === "POST /api/modpack/create");
    expect(create.map((r) => r.body)).toEqual([JSON.stringify({ title: "  Hollow Pack  ", javaVersion: "17" })]);
    // The form closed with its title emptied, and the Java choice stays for the next pack.
    expect(await page.locator(".pack-form").count()).toBe(0);
    await page.click(".pack-new");
    expect(await page.inputValue(".new-title")).toBe("");
    expect(await page.inputValue(".new-java")).toBe("17");
    await page.waitForSelector(".admin-details");
    expect(await page.inputValue(".details-title")).toBe("  Hollow Pack  ");
  });

  it("saves the details, sets the default and shows server texts as text", async () => {
    const page = await panel();
    await createPack(page, "First");
    await createPack(page, "<b>Second</b>");
    expect(await page.locator(".pack-title").allTextContents()).toEqual(["First", "<b>Second</b>"]);
    expect(await page.locator(".pack-title b").count()).toBe(0);
    await page.click(".pack-row >> nth=1");
    await page.fill(".details-title", "Renamed");
    await page.fill(".details-description", "Una descripción");
    await page.selectOption(".details-java", "25");
    await page.click(".details-new + span");
    await page.click(".details-save");
    await page.waitForFunction(() => document.querySelectorAll(".pack-title")[1]?.textContent === "Renamed");
    const patch = (await apiCalls(ctx.world)).find((r) => r.method === "PATCH")!;
    expect(patch.body).toBe(
      JSON.stringify({ title: "Renamed", description: "Una descripción", javaVersion: "25", isNew: true }),
    );
    expect(await page.locator(".details-save").isEnabled()).toBe(true);

    await page.click(".details-default");
    await page.waitForSelector(".default-mark");
    const last = (await apiCalls(ctx.world)).filter((r) => r.method === "PATCH").at(-1)!;
    expect(last.body).toBe('{"isDefault":true}');
  });

  it("refusing the delete confirmation sends nothing", async () => {
    const page = await panel({ "plugin:dialog|confirm": { ok: false } });
    // The new pack's file list loads on selection; a late one must not count as sent by the delete.
    const files = finishedRequest(page, "GET", "/api/modpack/pack-1");
    await createPack(page, "Keep me");
    await page.waitForSelector(".admin-details");
    await files;
    const before = (await ctx.world.requests()).length;
    await page.click(".details-delete");
    await page.waitForTimeout(300);
    const confirms = (await fakeCalls(page)).filter((c) => c.cmd === "plugin:dialog|confirm");
    expect(confirms.map((c) => c.args.message)).toEqual(["Delete this modpack and all its mods?"]);
    expect((await apiCalls(ctx.world, before)).map(line)).toEqual([]);
    expect(await page.locator(".pack-row").count()).toBe(1);
  });

  it("a confirmed delete removes the pack, drops an open preview and selects the default one", async () => {
    const page = await panel({ "plugin:dialog|confirm": { ok: true } });
    await createPack(page, "Stays");
    await createPack(page, "Goes");
    await page.click(".pack-row >> nth=0");
    await page.click(".details-default");
    await page.waitForSelector(".default-mark");
    await page.click(".pack-row >> nth=1");
    await page.setInputFiles("#mrpack-input", {
      name: "p.mrpack",
      mimeType: "application/octet-stream",
      buffer: mrpack("P", "1", { minecraft: "1.20.1" }, [{ path: "mods/a.jar", sha1: "1" }]),
    });
    await page.waitForSelector(".import-preview");
    await page.click(".details-delete");
    await page.waitForFunction(() => document.querySelectorAll(".pack-row").length === 1);
    expect((await apiCalls(ctx.world)).filter((r) => r.method === "DELETE").map(line)).toEqual([
      "DELETE /api/modpack/pack-2",
    ]);
    await page.waitForSelector(".default-mark");
    expect(await page.inputValue(".details-title")).toBe("Stays");
    expect(await page.locator(".import-preview").count()).toBe(0);
  });

  it("uploads a thumbnail that the row and the picker then show", async () => {
    const page = await panel();
    await createPack(page, "Pictured");
    await page.setInputFiles(".thumb-input", { name: "t.png", mimeType: "image/png", buffer: PNG });
    await page.waitForFunction(
      () =>
        [...document.querySelectorAll<HTMLImageElement>(".pack-row img, .thumb-picker img")].filter(
          (i) => i.naturalWidth === 1,
        ).length === 2,
    );
    const upload = (await apiCalls(ctx.world)).find((r) => line(r) === "POST /api/modpack/pack-1/thumbnail")!;
    expect(formFields(upload).map((f) => f.name)).toEqual(["thumbnail"]);
  });
});

// A 1 x 1 PNG of our own.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
  "base64",
);

const jar = (name: string) => ({ name, mimeType: "application/java-archive", buffer: Buffer.from(`jar ${name}`) });

async function rows(page: Page): Promise<string[]> {
  return page.locator(".file-row .file-path").allTextContents();
}

describe("panel: pack files", () => {
  it("uploads files one at a time, then loads the list once; switches and removes files", async () => {
    const page = await panel();
    await createPack(page, "Files");
    await page.waitForSelector("text=No files found.");
    // Each answer is slow, so an upload sent before the last was answered would show in the log.
    await ctx.world.script({ path: "/server/api/modpack/mods/upload", method: "POST", delay_ms: 150 });
    const before = (await ctx.world.requests()).length;
    await page.setInputFiles(".upload-input", [
      jar("a.jar"),
      jar("b.jar"),
      { name: "Pack.zip", mimeType: "application/zip", buffer: Buffer.from("zip") },
    ]);
    await page.waitForFunction(() => document.querySelectorAll(".file-row").length === 3);
    const calls = (await apiCalls(ctx.world, before)).map(line);
    expect(calls).toEqual([
      "POST /api/modpack/mods/upload",
      "POST /api/modpack/mods/upload",
      "POST /api/modpack/mods/upload",
      "GET /api/modpack/pack-1",
    ]);
    const sent = (await apiCalls(ctx.world, before)).slice(0, 3).map((r) => formFields(r));
    expect(sent.map((f) => f.map((x) => x.name))).toEqual([
      ["file", "modpackId"],
      ["file", "modpackId"],
      ["file", "modpackId"],
    ]);
    expect(sent.map((f) => f[0].filename)).toEqual(["a.jar", "b.jar", "Pack.zip"]);
    expect(await rows(page)).toEqual(["mods", "mods", "resourcepacks"]);

    // Filter: case-blind on the file name; the heading counts all files.
    await page.fill(".files-filter", "PACK");
    expect(await page.locator(".file-row").count()).toBe(1);
    expect(await page.textContent(".admin-files")).toContain("Installed Files (3)");
    await page.fill(".files-filter", "");

    const at = (await ctx.world.requests()).length;
    await page.click(".file-row >> nth=0 >> .file-enabled");
    await page.click(".file-row >> nth=1 >> .file-optional");
    await page.click(".file-row >> nth=2 >> .file-remove");
    await page.waitForFunction(() => document.querySelectorAll(".file-row").length === 2);
    const changes = await apiCalls(ctx.world, at);
    expect(changes.map((r) => `${line(r)} ${r.body}`)).toEqual([
      'PATCH /api/modpack/mods/file-2 {"enabled":false}',
      'PATCH /api/modpack/mods/file-3 {"optional":true}',
      "DELETE /api/modpack/mods/file-4 ",
    ]);
    const state = (await ctx.world.setState({})) as any;
    expect(state.operator.files["pack-1"].map((f: any) => [f.filename, f.enabled, f.optional])).toEqual([
      ["a.jar", false, false],
      ["b.jar", true, true],
    ]);
  });

  it("an upload without an answer leaves the list as it was and the zone usable", async () => {
    const page = await panel();
    await createPack(page, "Files");
    await page.setInputFiles(".upload-input", [jar("kept.jar")]);
    await page.waitForFunction(() => document.querySelectorAll(".file-row").length === 1);
    await ctx.world.script({ path: "/server/api/modpack/mods/upload", method: "POST", times: 1, ...cutShort() });
    await page.setInputFiles(".upload-input", [jar("lost.jar"), jar("never.jar")]);
    await page.waitForFunction(() => !document.querySelector(".upload-zone")!.textContent!.includes("Uploading…"));
    expect(await rows(page)).toEqual(["mods"]);
    expect(await page.textContent(".upload-zone")).toContain("Click to select or drag files here");
    // The batch stopped at the failure: the second file was never sent.
    expect((await apiCalls(ctx.world)).filter((r) => line(r) === "POST /api/modpack/mods/upload")).toHaveLength(2);
    await page.setInputFiles(".upload-input", [jar("later.jar")]);
    await page.waitForFunction(() => document.querySelectorAll(".file-row").length === 2);
  });

  it("an upload that never answers is given up after its time-out", async () => {
    const page = await panel();
    await createPack(page, "Files");
    await page.waitForSelector("text=No files found.");
    await page.clock.install();
    await ctx.world.script({ path: "/server/api/modpack/mods/upload", method: "POST", delay_ms: 4000, times: 1 });
    await page.setInputFiles(".upload-input", [jar("slow.jar")]);
    await page.waitForSelector("text=Uploading…");
    await page.clock.runFor(120_000);
    await page.waitForFunction(() => !document.querySelector(".upload-zone")!.textContent!.includes("Uploading…"));
    expect(await page.locator(".file-row").count()).toBe(0);
    expect(await page.locator("text=No files found.").count()).toBe(1);
  });

  it("imports a pack with its change list and applies it with the loader pin", async () => {
    const page = await panel();
    await createPack(page, "Imported");
    const first = mrpack("Base", "1.0", { minecraft: "1.20.1", "fabric-loader": "0.16.9" }, [
      { path: "mods/sodium.jar", sha1: "s1" },
      { path: "mods/old.jar", sha1: "o1" },
    ]);
    await page.setInputFiles("#mrpack-input", {
      name: "base.mrpack",
      mimeType: "application/octet-stream",
      buffer: first,
    });
    await page.waitForSelector(".import-apply");
    await page.click(".import-apply");
    await page.waitForFunction(
      () => !document.querySelector(".import-preview") && document.querySelectorAll(".file-row").length === 3,
    );

    const second = mrpack("Hollow <Pack>", "2.0", { minecraft: "1.20.4", "fabric-loader": "0.16.10" }, [
      { path: "mods/sodium.jar", sha1: "s2" },
      { path: "mods/iris.jar", sha1: "i1", optional: true },
    ]);
    const at = (await ctx.world.requests()).length;
    await page.setInputFiles("#mrpack-input", {
      name: "hollow.mrpack",
      mimeType: "application/octet-stream",
      buffer: second,
    });
    await page.waitForSelector(".import-preview");
    const importCall = (await apiCalls(ctx.world, at))[0];
    expect(line(importCall)).toBe("POST /api/modpack/import");
    const sent = JSON.parse(importCall.body);
    expect(Object.keys(sent)).toEqual(["filename", "content", "modpackId"]);
    expect(Buffer.from(sent.content, "base64").equals(second)).toBe(true);
    expect([sent.filename, sent.modpackId]).toEqual(["hollow.mrpack", "pack-1"]);

    const preview = await page.locator(".import-preview > div").allTextContents();
    expect(preview.slice(0, 2)).toEqual(["Hollow <Pack> v2.0 — 1.20.4 (fabric)", "3 changes detected"]);
    expect(await page.locator(".import-diff > div").allTextContents()).toEqual([
      "+ iris.jar",
      "~ sodium.jar",
      "\u2212 old.jar",
    ]);
    expect(await page.screenshot({ path: join(ARTIFACTS, "admin-import-preview.png") })).toBeTruthy();

    const applied = (await ctx.world.requests()).length;
    await page.click(".import-apply");
    await page.waitForFunction(() => !document.querySelector(".import-preview"));
    await page.waitForFunction(() =>
      [...document.querySelectorAll(".file-path")].some(
        (e) => e.textContent === "mods" && e.getAttribute("title") === "mods",
      ),
    );
    const after = await apiCalls(ctx.world, applied);
    expect(after.map(line)).toEqual([
      "POST /api/modpack/apply",
      "POST /api/modpack/mods/upload",
      "GET /api/modpack/pack-1",
    ]);
    expect(Object.keys(JSON.parse(after[0].body))).toEqual(["parsedData", "modpackId"]);
    const pin = formFields(after[1]);
    expect(pin.map((f) => [f.name, f.filename])).toEqual([
      ["file", "fabric_version_dependant.txt"],
      ["modpackId", null],
    ]);
    expect(pin[0].text).toBe("0.16.10");
    const state = (await ctx.world.setState({})) as any;
    expect(state.operator.files["pack-1"].map((f: any) => f.filename).sort()).toEqual([
      "fabric_version_dependant.txt",
      "iris.jar",
      "sodium.jar",
    ]);
  });

  it("an import without a fabric-loader sends the apply alone; Cancel drops a preview", async () => {
    const page = await panel();
    await createPack(page, "Vanilla");
    const pack = mrpack("Plain", "1", { minecraft: "1.20.1" }, [{ path: "mods/a.jar", sha1: "a" }]);
    await page.setInputFiles("#mrpack-input", {
      name: "plain.mrpack",
      mimeType: "application/octet-stream",
      buffer: pack,
    });
    await page.waitForSelector(".import-preview");
    await page.click(".import-cancel");
    expect(await page.locator(".import-preview").count()).toBe(0);
    await page.setInputFiles("#mrpack-input", []);
    await page.setInputFiles("#mrpack-input", {
      name: "plain.mrpack",
      mimeType: "application/octet-stream",
      buffer: pack,
    });
    await page.waitForSelector(".import-preview");
    const at = (await ctx.world.requests()).length;
    await page.click(".import-apply");
    await page.waitForFunction(() => !document.querySelector(".import-preview"));
    await page.waitForFunction(() => document.querySelectorAll(".file-row").length === 1);
    expect((await apiCalls(ctx.world, at)).map(line)).toEqual(["POST /api/modpack/apply", "GET /api/modpack/pack-1"]);
  });

  it("an import answer that is not JSON raises the alert and keeps what the import held", async () => {
    const page = await panel();
    await createPack(page, "Broken");
    await ctx.world.script({
      path: "/server/api/modpack/import",
      method: "POST",
      status: 502,
      body: "<html>gateway</html>",
      headers: cors(),
    });
    await page.setInputFiles("#mrpack-input", {
      name: "x.mrpack",
      mimeType: "application/octet-stream",
      buffer: Buffer.from("x"),
    });
    await page.waitForFunction(() => document.querySelector(".import-choose")!.textContent === "Choose .mrpack file");
    await page.waitForFunction(() => (window as any).__fake.calls.some((c: any) => c.cmd === "plugin:dialog|message"));
    expect(await alerts(page)).toEqual(["Error importing the .mrpack file. Check the console."]);
    expect(await page.locator(".import-preview").count()).toBe(0);
  });
});

// Lets the page take in an answer that has arrived: its body, then the page's own steps.
async function answered(page: Page, finished: Promise<unknown>) {
  await finished;
  await page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
}

const finishedRequest = (page: Page, method: string, path: string) =>
  page.waitForEvent("requestfinished", (r) => r.method() === method && new URL(r.url()).pathname === "/server" + path);

describe("panel: answers that come late or not at all", () => {
  it("a file list of a pack left before it arrived does not replace the chosen pack's", async () => {
    const page = await panel();
    await createPack(page, "Full");
    await page.setInputFiles(".upload-input", [jar("a.jar")]);
    await page.waitForFunction(() => document.querySelectorAll(".file-row").length === 1);
    await createPack(page, "Empty");
    await page.click(".pack-row >> nth=1");
    await page.waitForSelector("text=No files found.");
    await ctx.world.script({ path: "/server/api/modpack/pack-1", method: "GET", delay_ms: 600, times: 1 });
    const slow = finishedRequest(page, "GET", "/api/modpack/pack-1");
    await page.click(".pack-row >> nth=0");
    await page.click(".pack-row >> nth=1");
    await answered(page, slow);
    expect(await page.inputValue(".details-title")).toBe("Empty");
    expect(await page.locator(".file-row").count()).toBe(0);
    expect(await page.locator("text=No files found.").count()).toBe(1);
  });

  it("an import answered after another pack was chosen shows no preview there", async () => {
    const page = await panel();
    await createPack(page, "Source");
    await createPack(page, "Other");
    await page.waitForSelector(".admin-details");
    await ctx.world.script({ path: "/server/api/modpack/import", method: "POST", delay_ms: 600, times: 1 });
    const slow = finishedRequest(page, "POST", "/api/modpack/import");
    const pack = mrpack("Late", "1", { minecraft: "1.20.1" }, [{ path: "mods/a.jar", sha1: "a" }]);
    await page.setInputFiles("#mrpack-input", {
      name: "late.mrpack",
      mimeType: "application/octet-stream",
      buffer: pack,
    });
    await page.waitForSelector("text=Parsing…");
    await page.click(".pack-row >> nth=1");
    await answered(page, slow);
    expect(await page.inputValue(".details-title")).toBe("Other");
    expect(await page.locator(".import-preview").count()).toBe(0);
    expect(await page.textContent(".import-choose")).toBe("Choose .mrpack file");
  });

  it("a pack left and chosen again while its import is on its way shows no preview of the import it left", async () => {
    const page = await panel();
    await createPack(page, "Source");
    await createPack(page, "Other");
    await page.click(".pack-row >> nth=0");
    await page.waitForFunction(() => (document.querySelector(".details-title") as HTMLInputElement)?.value === "Source");
    await ctx.world.script({ path: "/server/api/modpack/import", method: "POST", delay_ms: 1500, times: 1 });
    const older = finishedRequest(page, "POST", "/api/modpack/import");
    const choose = (name: string) =>
      page.setInputFiles("#mrpack-input", {
        name: `${name}.mrpack`,
        mimeType: "application/octet-stream",
        buffer: mrpack(name, "1", { minecraft: "1.20.1" }, [{ path: `mods/${name}.jar`, sha1: "a" }]),
      });
    await choose("Older");
    await page.waitForSelector("text=Parsing…");
    await page.click(".pack-row >> nth=1");
    await page.click(".pack-row >> nth=0");
    await page.waitForFunction(() => (document.querySelector(".details-title") as HTMLInputElement)?.value === "Source");
    await answered(page, older);
    expect(await page.locator(".import-preview").count()).toBe(0);
    expect(await page.textContent(".import-choose")).toBe("Choose .mrpack file");
    await choose("Newer");
    await page.waitForSelector(".import-preview");
    expect(await page.textContent(".import-preview")).toContain("Newer v1");
  });

  it("an apply that gets no answer keeps the preview, which applies on the next press", async () => {
    const page = await panel();
    await createPack(page, "Retry");
    const pack = mrpack("Again", "1", { minecraft: "1.20.1" }, [{ path: "mods/a.jar", sha1: "a" }]);
    await page.setInputFiles("#mrpack-input", {
      name: "again.mrpack",
      mimeType: "application/octet-stream",
      buffer: pack,
    });
    await page.waitForSelector(".import-preview");
    await ctx.world.script({ path: "/server/api/modpack/apply", method: "POST", times: 1, ...cutShort() });
    await page.click(".import-apply");
    await page.waitForFunction(() => !document.body.textContent!.includes("Applying…"));
    expect(await page.locator(".import-preview").count()).toBe(1);
    expect(await page.locator(".file-row").count()).toBe(0);
    await page.click(".import-apply");
    await page.waitForFunction(
      () => !document.querySelector(".import-preview") && document.querySelectorAll(".file-row").length === 1,
    );
  });
});

describe("panel: an ended session", () => {
  const notice = (page: Page) => page.waitForSelector(".session-ended");
  const cases: [string, (page: Page) => Promise<void>, (page: Page) => Promise<void>][] = [
    [
      "Create keeps its form and its title",
      async (page) => {
        await page.click(".pack-new");
        await page.fill(".new-title", "Never made");
        await page.click(".pack-create");
      },
      async (page) => {
        expect(await page.inputValue(".new-title")).toBe("Never made");
        expect(await page.textContent(".pack-create")).toBe("Create");
      },
    ],
    [
      "Save keeps the edit and the list",
      async (page) => {
        await page.fill(".details-title", "Unsaved");
        await page.click(".details-save");
      },
      async (page) => {
        expect(await page.inputValue(".details-title")).toBe("Unsaved");
        expect(await page.textContent(".details-save")).toBe("Save");
      },
    ],
    [
      "the advertisement save says nothing was saved",
      async (page) => {
        await page.fill(".ad-link", "https://tienda.example");
        await page.click(".ad-save");
      },
      async (page) => {
        expect(await page.textContent(".ad-save")).toBe("Guardar Anuncio");
        expect(await alerts(page)).toEqual([]);
      },
    ],
  ];

  it.each(cases)("%s, says the session ended and leads to the sign-in", async (name, act, kept) => {
    const page = await panel();
    await createPack(page, "Kept");
    await page.waitForSelector(".admin-details");
    if (name.startsWith("the advertisement")) {
      await page.click(".tab-ads");
      await page.waitForSelector(".ad-link");
    }
    await page.context().clearCookies();
    await act(page);
    await notice(page);
    expect(await page.textContent(".session-ended")).toBe("La sesión ha caducado. Inicia sesión de nuevo.");
    await kept(page);
    if (!name.startsWith("the advertisement")) expect(await page.locator(".pack-row").count()).toBe(1);
    await screenAt(page, "/login", "AdminLogin");
  });

  it("a 403 to an operator request is the session's end too", async () => {
    const page = await panel();
    await ctx.world.script({
      path: "/server/api/modpack/create",
      method: "POST",
      status: 403,
      body: '{"message":"Forbidden"}',
      headers: cors(),
      times: 1,
    });
    await page.click(".pack-new");
    await page.fill(".new-title", "Refused");
    await page.click(".pack-create");
    await notice(page);
    expect(await page.inputValue(".new-title")).toBe("Refused");
    await screenAt(page, "/login", "AdminLogin");
  });

  it("leaving the panel while the notice shows does not lead to the sign-in later", async () => {
    const page = await panel();
    await page.context().clearCookies();
    await page.click(".pack-new");
    await page.fill(".new-title", "Never made");
    await page.click(".pack-create");
    await notice(page);
    await page.click(".admin-back");
    await screenAt(page, "/", "MainPage");
    // A timer set now for the notice's length fires after the panel's own would have.
    await page.evaluate((ms) => new Promise((r) => setTimeout(r, ms)), SESSION_NOTICE_MS);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(null))));
    expect(await settledScreen(page)).toEqual({ path: "/", screen: "MainPage" });
  });

  it("a refused list on opening the panel says so too", async () => {
    await ctx.world.setState({ operator_can_register: false });
    const page = await open("/login");
    await page.context().clearCookies();
    await page.goto(ctx.h.url + "/admin");
    await notice(page);
    expect(await page.textContent(".session-ended")).toBe("La sesión ha caducado. Inicia sesión de nuevo.");
    await screenAt(page, "/login", "AdminLogin");
  });
});

describe("panel: advertisement", () => {
  it("saves the link and a chosen image; a save without an image keeps the server's image", async () => {
    const page = await panel();
    await page.click(".tab-ads");
    await page.waitForSelector(".ad-link");
    await page.fill(".ad-link", "https://tienda.example/oferta");
    await page.setInputFiles(".ad-image", { name: "banner.png", mimeType: "image/png", buffer: PNG });
    await page.click(".ad-save");
    await page.waitForFunction(() => (window as any).__fake.calls.some((c: any) => c.cmd === "plugin:dialog|message"));
    expect(await alerts(page)).toEqual(["Anuncio guardado correctamente."]);
    expect(await page.textContent(".ad-save")).toBe("Guardar Anuncio");
    const linkAnswer = await (await fetch(api + "/ad/link")).text();
    expect(linkAnswer).toBe("https://tienda.example/oferta");
    expect(Buffer.from(await (await fetch(api + "/ad")).arrayBuffer()).equals(PNG)).toBe(true);
    expect(await page.getAttribute("text=Ver Imagen Actual", "href")).toBe(api + "/ad");

    // Leaving and coming back reloads the link; the next save sends no image.
    await page.click(".tab-modpacks");
    await page.click(".tab-ads");
    await page.waitForFunction(
      () => (document.querySelector(".ad-link") as HTMLInputElement)?.value === "https://tienda.example/oferta",
    );
    await page.fill(".ad-link", "");
    const at = (await ctx.world.requests()).length;
    await page.click(".ad-save");
    await page.waitForFunction(
      () => (window as any).__fake.calls.filter((c: any) => c.cmd === "plugin:dialog|message").length === 2,
    );
    const save = (await apiCalls(ctx.world, at)).find((r) => line(r) === "POST /api/ad")!;
    expect(formFields(save).map((f) => [f.name, f.text])).toEqual([["redirectUrl", ""]]);
    expect(Buffer.from(await (await fetch(api + "/ad")).arrayBuffer()).equals(PNG)).toBe(true);
  });

  it("a save that gets no answer frees the button without the alert", async () => {
    const page = await panel();
    await page.click(".tab-ads");
    await page.waitForSelector(".ad-link");
    await ctx.world.script({ path: "/server/api/ad", method: "POST", times: 1, ...cutShort() });
    await page.click(".ad-save");
    await page.waitForFunction(
      () =>
        document.querySelector(".ad-save")!.textContent === "Guardar Anuncio" &&
        !(document.querySelector(".ad-save") as HTMLButtonElement).disabled,
    );
    expect(await alerts(page)).toEqual([]);
  });
});

describe("an operator's whole round", () => {
  it("registers, signs in, creates a pack, uploads a file, imports a pack and sets the advertisement", async () => {
    const page = await open("/login");
    await screenAt(page, "/register", "AdminRegister");
    await submit(page, { Name: OPERATOR.name, Email: OPERATOR.email, Password: OPERATOR.password });
    await screenAt(page, "/admin", "AdminPanel");

    await page.context().clearCookies();
    await page.keyboard.type("admin");
    await screenAt(page, "/login", "AdminLogin");
    await submit(page, { Email: OPERATOR.email, Password: OPERATOR.password });
    await screenAt(page, "/admin", "AdminPanel");

    await createPack(page, "Hollowfen Survival");
    await page.fill(".details-description", "El modpack del servidor");
    await page.click(".details-new + span");
    await page.click(".details-save");
    await page.click(".details-default");
    await page.waitForSelector(".default-mark");
    await page.setInputFiles(".thumb-input", { name: "t.png", mimeType: "image/png", buffer: PNG });
    await page.setInputFiles(".upload-input", [jar("hollow-core.jar")]);
    await page.waitForFunction(() => document.querySelectorAll(".file-row").length === 1);
    const pack = mrpack("Hollowfen", "3.1", { minecraft: "1.20.1", "fabric-loader": "0.16.10" }, [
      { path: "mods/sodium.jar", sha1: "1" },
      { path: "mods/lithium.jar", sha1: "2" },
      { path: "resourcepacks/Faithful.zip", sha1: "3", optional: true },
    ]);
    await page.setInputFiles("#mrpack-input", {
      name: "hollowfen.mrpack",
      mimeType: "application/octet-stream",
      buffer: pack,
    });
    await page.waitForSelector(".import-preview");
    expect(await page.locator(".import-diff > div").allTextContents()).toEqual([
      "+ sodium.jar",
      "+ lithium.jar",
      "+ Faithful.zip",
    ]);
    await page.click(".import-apply");
    await page.waitForFunction(() => document.querySelectorAll(".file-row").length === 5);
    await page.setInputFiles("#mrpack-input", {
      name: "hollowfen.mrpack",
      mimeType: "application/octet-stream",
      buffer: mrpack("Hollowfen", "3.2", { minecraft: "1.20.1", "fabric-loader": "0.16.10" }, [
        { path: "mods/sodium.jar", sha1: "1b" },
        { path: "mods/iris.jar", sha1: "4" },
      ]),
    });
    await page.waitForSelector(".import-preview");
    await page.screenshot({ path: join(ARTIFACTS, "admin-panel.png") });
    await page.locator(".admin-upload").scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(ARTIFACTS, "admin-files.png") });

    await page.click(".tab-ads");
    await page.waitForSelector(".ad-link");
    await page.fill(".ad-link", "https://tienda.hollowfen.net/rangos");
    await page.setInputFiles(".ad-image", { name: "banner.png", mimeType: "image/png", buffer: PNG });
    await page.click(".ad-save");
    await page.waitForFunction(() => (window as any).__fake.calls.some((c: any) => c.cmd === "plugin:dialog|message"));
    await page.screenshot({ path: join(ARTIFACTS, "admin-ads.png") });
    expect(await (await fetch(api + "/ad/link")).text()).toBe("https://tienda.hollowfen.net/rangos");
  });
});
