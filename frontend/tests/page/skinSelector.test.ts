// The skin and cape selector in Chromium with the fake core and a fake 3D
// viewer; the profile mirror and the skin pictures come from the stand-in world.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { pixelsOnScreen, settledScreen, type FakeResponses } from "./harness";
import { WORLD_ORIGIN } from "./world";
import { useWorldHarness } from "./worldHarness";
import { accountInfo } from "../accounts";

const ctx = useWorldHarness();

// Stands in for the WebGL viewer and writes down what the selector asks of it.
const FAKE_VIEWER = `
  window.__viewerLog = [];
  window.__vtSkinViewer = async (o) => {
    const log = window.__viewerLog;
    const n = log.filter((e) => e.op === "build").length + 1;
    log.push({ op: "build", n, skin: o.skin, cape: o.cape, slim: o.slim, animation: o.animation,
               size: o.width + "x" + o.height, canvas: o.canvas instanceof HTMLCanvasElement });
    return {
      setAnimation: (a) => log.push({ op: "animation", n, a }),
      loadCape: (url) => { log.push({ op: "cape", n, url }); return Promise.resolve(); },
      removeCape: () => log.push({ op: "removeCape", n }),
      dispose: () => log.push({ op: "dispose", n }),
    };
  };`;

const TEX = "textures.minecraft.net/texture";
const proxied = (path: string) => `${WORLD_ORIGIN}/imgproxy/?url=${TEX}/${path}`;

const ANA = accountInfo({
  skinUrl: `http://${TEX}/skin-ana`,
  skinModel: "classic",
  capes: [
    { id: "c1", alias: "Migrator", url: `http://${TEX}/cape-one` },
    { id: "c2", alias: "Vanilla", url: `https://${TEX}/cape-two` },
  ],
  activeCapeId: "c2",
});
const OTHER = { ...ANA, uuid: "u-other", name: "Otro", isActive: false, capes: [] };

type Account = typeof ANA | Record<string, unknown>;

async function openSelector(accounts: Account[], responses: FakeResponses = {}): Promise<Page> {
  const page = await ctx.h.open({
    path: "/skin-selector",
    storage: { vt_setup_done: "true" },
    responses: { get_accounts: { ok: accounts }, change_cape: { ok: null }, refresh_account: { ok: null }, ...responses },
    initScripts: [FAKE_VIEWER],
  });
  await page.waitForFunction(() => (window as any).__viewerLog.some((e: any) => e.op === "build"));
  return page;
}

const viewerLog = (page: Page) => page.evaluate(() => (window as any).__viewerLog as any[]);
const callsOf = (page: Page, cmd: string) =>
  page.evaluate((name) => (window as any).__fake.calls.filter((c: any) => c.cmd === name).map((c: any) => c.args), cmd);
const alerts = async (page: Page) => (await callsOf(page, "plugin:dialog|message")).map((a: any) => a.message);
const capeGrid = (page: Page) =>
  page
    .locator(".grid-item")
    .evaluateAll((els) =>
      els.map((e) => `${e.getAttribute("data-cape-id")}${e.classList.contains("active") ? "*" : ""}`),
    );

async function showCapes(page: Page) {
  await page.click('.seg-btn[data-tab="capes"]');
  await page.waitForSelector(".cape-grid");
}

describe("the first load", () => {
  it("shows the default player in the viewer's box from the start, while the profile loads", async () => {
    const page = await ctx.h.open({
      path: "/skin-selector",
      storage: { vt_setup_done: "true" },
      responses: { get_accounts: { hold: true } },
      initScripts: [FAKE_VIEWER],
    });
    await page.waitForSelector(".skin-canvas-area");
    expect(await page.textContent(".skin-loading")).toBe("Cargando perfil...");
    expect(await viewerLog(page)).toEqual([]);
    // The default skin's shirt, skin and trousers, each a block of the figure.
    const pixels = await pixelsOnScreen(page, ".skin-canvas-area");
    const near = (want: number[]) => pixels.filter((p) => p.every((c, i) => Math.abs(c - want[i]) <= 8)).length;
    const [shirt, skin, trousers] = [near([0x2f, 0x8f, 0x9d]), near([0xc6, 0x9c, 0x7a]), near([0x3a, 0x3f, 0x8f])];
    expect(shirt, `shirt ${shirt}, skin ${skin}, trousers ${trousers}`).toBeGreaterThan(3000);
    expect(skin, `shirt ${shirt}, skin ${skin}, trousers ${trousers}`).toBeGreaterThan(3000);
    expect(trousers, `shirt ${shirt}, skin ${skin}, trousers ${trousers}`).toBeGreaterThan(3000);
  });

  it("shows the active account's skin and cape, the mirror's model, and follows the choices on the model", async () => {
    await ctx.world.setState({ profile_mirror: { "u-ana": { slim: true, cape: `http://${TEX}/cape-one` } } });
    const page = await openSelector([OTHER, ANA]);
    expect(await page.textContent(".skin-subtitle")).toBe("Actualmente viendo el perfil de Ana");
    expect(await page.textContent(".current-detail")).toBe("Modelo: Alex (Brazos finos)");
    expect(await page.isVisible(".skin-canvas")).toBe(true);
    // The account's active cape wins over the mirror's; textures go through the proxy.
    expect(await viewerLog(page)).toEqual([
      {
        op: "build",
        n: 1,
        skin: proxied("skin-ana"),
        cape: proxied("cape-two"),
        slim: true,
        animation: "walk",
        size: "320x450",
        canvas: true,
      },
    ]);
    expect(await page.getAttribute(".skin-face", "style")).toContain(proxied("skin-ana"));

    await showCapes(page);
    expect(await page.textContent(".skin-tab-content h3:nth-of-type(2)")).toBe("Mis Capas (2)");
    expect(await capeGrid(page)).toEqual(["none", "c1", "c2*"]);
    expect(await page.textContent(".current-cape .current-name")).toBe("Vanilla");
    // The no-cape mark is drawn only by its stroke, which the sheet gives it.
    expect(
      await page
        .locator('.grid-item[data-cape-id="none"] .cape-none > *')
        .evaluateAll((els) => els.map((e) => getComputedStyle(e).stroke)),
    ).toEqual(["rgb(82, 82, 91)", "rgb(82, 82, 91)"]);

    await page.click('.grid-item[data-cape-id="c1"]');
    await page.click('.grid-item[data-cape-id="none"]');
    await page.click('.anim-btn[data-animation="run"]');
    expect((await viewerLog(page)).slice(1)).toEqual([
      { op: "cape", n: 1, url: proxied("cape-one") },
      { op: "removeCape", n: 1 },
      { op: "animation", n: 1, a: "run" },
    ]);
    expect(await page.getAttribute('.anim-btn[data-animation="run"]', "class")).toContain("active");
    expect(await page.textContent(".current-cape .current-name")).toBe("Sin Capa");

    // Applying "Sin Capa" takes the cape off and goes back to the main page.
    await page.click(".apply-cape");
    expect(await settledScreen(page)).toEqual({ path: "/", screen: "MainPage" });
    expect(await callsOf(page, "change_cape")).toEqual([{ capeId: "none" }]);
    expect(await callsOf(page, "refresh_account")).toEqual([{ uuid: "u-ana" }]);
    expect((await viewerLog(page)).at(-1)).toEqual({ op: "dispose", n: 1 });
  });

  it.each([
    [
      "no active cape: the mirror's worn cape by file name",
      { activeCapeId: null },
      { slim: false, cape: `http://${TEX}/cape-one` },
      ["none", "c1*", "c2"],
    ],
    [
      "an active cape the account lacks: none, whatever the mirror says",
      { activeCapeId: "gone" },
      { slim: false, cape: `http://${TEX}/cape-two` },
      ["none*", "c1", "c2"],
    ],
    ["a mirror that does not know the player: classic model, the active cape", {}, null, ["none", "c1", "c2*"]],
    ["an account without capes", { capes: [] }, { slim: false, cape: null }, ["none*"]],
  ])("%s", async (_name, fields, mirror, grid) => {
    await ctx.world.setState({ profile_mirror: mirror ? { "u-ana": mirror } : {} });
    const page = await openSelector([{ ...ANA, ...fields }]);
    expect((await viewerLog(page))[0].slim).toBe(false);
    await showCapes(page);
    expect(await capeGrid(page)).toEqual(grid);
    expect(await page.textContent(".skin-tab-content h3:nth-of-type(2)")).toBe(`Mis Capas (${grid.length - 1})`);
  });

  it("without an active account shows Steve, asks the core anyway and shows its error", async () => {
    const page = await openSelector([OTHER], {
      upload_skin: { error: "No active account found" },
      "plugin:dialog|open": { ok: "/home/p/a.png" },
    });
    expect(await page.textContent(".skin-subtitle")).toBe("Actualmente viendo el perfil de ...");
    expect(await page.textContent(".skin-face-steve")).toBe("STEVE");
    expect((await viewerLog(page))[0]).toMatchObject({
      skin: `${WORLD_ORIGIN}/avatars/skin/steve`,
      cape: "",
      slim: false,
    });
    await page.click(".upload-btn");
    await expect.poll(() => alerts(page)).toEqual(["Error al subir la skin a Minecraft: No active account found"]);
    await showCapes(page);
    expect(await page.textContent(".skin-tab-content h3:nth-of-type(2)")).toBe("Mis Capas (0)");
  });

  it("for an offline account without a skin uses the image service and keeps both buttons off", async () => {
    const page = await openSelector([
      { ...ANA, type: "offline", name: "Zoë R", skinUrl: null, capes: [], activeCapeId: null },
    ]);
    expect((await viewerLog(page))[0].skin).toBe(`${WORLD_ORIGIN}/avatars/skin/Zo%C3%AB%20R`);
    expect(await page.isDisabled(".upload-btn")).toBe(true);
    await showCapes(page);
    expect(await page.isDisabled(".apply-cape")).toBe(true);
    await page.click(".skin-back");
    expect((await settledScreen(page)).path).toBe("/");
  });

  it("shows the default player's face when the skin picture cannot be loaded", async () => {
    await ctx.world.script({ path: "/imgproxy/", status: 404 });
    const page = await openSelector([ANA]);
    await expect
      .poll(() => page.locator(".skin-face").evaluate((e) => getComputedStyle(e).backgroundImage))
      .toMatch(/^url\("data:image\/png;base64,/);
  });
});

describe("uploading a skin", () => {
  it("a new skin that loads shows its own face after the old one failed", async () => {
    await ctx.world.script({ path: "/imgproxy/", status: 404 });
    const page = await openSelector([ANA], {
      "plugin:dialog|open": { ok: "/home/p/nueva.png" },
      upload_skin: { ok: null },
    });
    const face = () => page.locator(".skin-face").evaluate((e) => getComputedStyle(e).backgroundImage);
    await expect.poll(face).toMatch(/^url\("data:image\/png;base64,/);

    // The proxy answers again, and the account now wears a new skin.
    await ctx.world.reset();
    await page.evaluate(
      (a) =>
        (window as any).__fake.respond("get_accounts", {
          ok: [{ ...a, skinUrl: "http://textures.minecraft.net/texture/new" }],
        }),
      ANA,
    );
    await page.click(".upload-btn");
    await expect.poll(face).toBe(`url("${proxied("new")}")`);
  });

  it("sends the chosen PNG with the model worn and loads the account afresh", async () => {
    await ctx.world.setState({ profile_mirror: { "u-ana": { slim: true } } });
    const page = await openSelector([ANA], {
      "plugin:dialog|open": { ok: "/home/p/nueva skin.png" },
      upload_skin: { hold: true },
    });
    await showCapes(page);
    await page.click('.grid-item[data-cape-id="c1"]');
    await page.click('.seg-btn[data-tab="skins"]');
    await page.click(".upload-btn");
    await expect.poll(() => page.textContent(".upload-btn")).toContain("Subiendo...");
    expect(await page.isDisabled(".skin-back")).toBe(true);
    expect(await callsOf(page, "plugin:dialog|open")).toEqual([
      { multiple: false, filters: [{ name: "Imágenes", extensions: ["png"] }] },
    ]);
    expect(await callsOf(page, "upload_skin")).toEqual([{ filePath: "/home/p/nueva skin.png", variant: "slim" }]);

    // The account now wears the new skin; the cape chosen but not applied is dropped.
    await page.evaluate(
      (a) =>
        (window as any).__fake.respond("get_accounts", {
          ok: [{ ...a, skinUrl: "http://textures.minecraft.net/texture/new" }],
        }),
      ANA,
    );
    await page.evaluate(() => (window as any).__fake.release("upload_skin", { ok: null }));
    await page.waitForFunction(() => (window as any).__viewerLog.some((e: any) => e.op === "build" && e.n === 2));
    const log = await viewerLog(page);
    expect(log.find((e) => e.op === "dispose")).toEqual({ op: "dispose", n: 1 });
    expect(log.at(-1)).toMatchObject({ op: "build", n: 2, skin: proxied("new"), cape: proxied("cape-two") });
    await expect.poll(() => page.textContent(".upload-btn")).toContain("Seleccionar archivo (.png) y Aplicar");
    expect(await alerts(page)).toEqual([]);
  });

  it.each([
    ["refused by the services", 'Failed to upload skin to Mojang: {"errorMessage":"Invalid skin variant"}'],
    ["a file that is gone", "Failed to read file: No such file or directory (os error 2)"],
  ])("%s: the failure is shown and the selector stays usable", async (_name, error) => {
    const page = await openSelector([ANA], { "plugin:dialog|open": { ok: "/home/p/skin.png" }, upload_skin: { error } });
    await page.click(".upload-btn");
    await expect.poll(() => alerts(page)).toEqual([`Error al subir la skin a Minecraft: ${error}`]);
    await expect.poll(() => page.isEnabled(".upload-btn")).toBe(true);
    expect(await page.isEnabled(".skin-back")).toBe(true);
    expect((await viewerLog(page)).filter((e) => e.op === "build")).toHaveLength(1);
    expect(await callsOf(page, "get_accounts")).toHaveLength(1);
    expect((await settledScreen(page)).path).toBe("/skin-selector");
  });

  it("does nothing when the chooser is cancelled or fails", async () => {
    const page = await openSelector([ANA], { "plugin:dialog|open": { ok: null } });
    await page.click(".upload-btn");
    await page.evaluate(() => (window as any).__fake.respond("plugin:dialog|open", { error: "no portal" }));
    await page.click(".upload-btn");
    await page.waitForTimeout(200);
    expect(await callsOf(page, "upload_skin")).toEqual([]);
    expect(await alerts(page)).toEqual([]);
    expect(await page.isEnabled(".upload-btn")).toBe(true);
  });
});

describe("applying a cape", () => {
  it.each([
    [
      "change_cape",
      { change_cape: { error: "Failed to update cape in Mojang: not owned" } },
      "Failed to update cape in Mojang: not owned",
    ],
    [
      "refresh_account",
      { refresh_account: { error: "Token refresh failed: HTTP 400 Bad Request" } },
      "Token refresh failed: HTTP 400 Bad Request",
    ],
  ])("a failing %s is shown and the selector stays with the choice", async (_name, responses, error) => {
    const page = await openSelector([ANA], responses as FakeResponses);
    await showCapes(page);
    await page.click('.grid-item[data-cape-id="c1"]');
    await page.click(".apply-cape");
    await expect.poll(() => alerts(page)).toEqual([`Error al aplicar la capa: ${error}`]);
    expect(await callsOf(page, "change_cape")).toEqual([{ capeId: "c1" }]);
    expect(await page.isEnabled(".apply-cape")).toBe(true);
    expect(await page.textContent(".apply-cape")).toBe("Aplicar Capa a la Cuenta");
    expect(await capeGrid(page)).toEqual(["none", "c1*", "c2"]);
    expect((await settledScreen(page)).path).toBe("/skin-selector");
  });
});
