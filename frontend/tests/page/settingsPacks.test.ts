// The Mods and Resource Packs tabs against the stand-in world: the server's
// list, descriptions and thumbnails, and the Modrinth stand-in.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { FakeResponses } from "./harness";
import { openSettings, screenshot, showTab, stored, useSettingsPage } from "./settingsSetup";

const ctx = useSettingsPage();
const setState = (state: Record<string, unknown>) => ctx.world.setState(state);
const script = (faults: object) => ctx.world.script(faults);
/** Paths asked under a prefix, oldest first. */
const requested = async (prefix: string): Promise<string[]> =>
  (await ctx.world.requests()).filter((r) => r.path.startsWith(prefix)).map((r) => r.path);
/** The ids the description was asked for, as the server read them. */
const infoIds = async () =>
  (await ctx.world.requests()).filter((r) => r.path === "/server/api/modpack/info").map((r) => r.query.id);

const cdn = (project: string) => `{base}/modrinth/data/${project}/versions/1.0/${project}.jar`;
const entry = (id: string, fields: Record<string, unknown>) => ({
  id,
  filename: `${id}.jar`,
  targetPath: "mods",
  source: "server",
  enabled: true,
  optional: false,
  type: "mod",
  ...fields,
});

const PACKS = [
  {
    id: "alba",
    name: "alba",
    title: "Alba",
    description: "El pack de siempre.",
    javaVersion: "17",
    isDefault: false,
    thumbnail: "alba.png",
  },
  {
    id: "brisa",
    name: "brisa",
    title: null,
    description: "Temporada nueva <b>con</b> mods.",
    javaVersion: "21",
    isDefault: true,
    isNew: true,
    thumbnail: "b.png",
  },
  { id: "cierzo", name: "cierzo", description: "", javaVersion: "21", isNew: false, isnew: true },
  { id: "duna", name: "duna", javaVersion: "21", isnew: true, thumbnail: "" },
];

const CATALOG = {
  alba: [
    entry("core", { name: "Núcleo" }),
    entry("sodium", { source: "modrinth", downloadUrl: cdn("AANobbMI") }),
    entry("minimap", { optional: true, name: "Mini Mapa" }),
    entry("iris", { optional: true, source: "modrinth", downloadUrl: cdn("YL57xq9U") }),
    entry("shapeless", { optional: true, source: "modrinth", downloadUrl: "{base}/modrinth/files/shapeless.jar" }),
    entry("old", { optional: true, enabled: false }),
    entry("faithful", { type: "resourcepack", optional: true, source: "modrinth", downloadUrl: cdn("FaithPk1") }),
    entry("dark-ui", { type: "resourcepack", name: "Dark UI" }),
    entry("bsl", { type: "shaderpack", optional: true }),
  ],
  brisa: [
    entry("brisa-core", {}),
    entry("minimap", { optional: true, name: "Mini Mapa" }),
    entry("brisa-extra", { optional: true }),
  ],
  cierzo: [],
  duna: [],
};

async function openTab(
  tab: "mods" | "resourcepacks",
  storage: Record<string, string> = {},
  responses: FakeResponses = {},
) {
  const page = await openSettings(ctx.h, { storage, responses: { open_mods_folder: { ok: null }, ...responses } });
  await showTab(page, tab);
  return page;
}

const storedText = (page: Page, key: string) => page.evaluate((k) => localStorage.getItem(k), key);
const waitForEntries = (page: Page) => page.waitForSelector(".optional-entry, .entries-empty");
const flip = (page: Page, id: string) => page.click(`.optional-entry[data-entry-id="${id}"] label.toggle-switch`);
const cards = (page: Page) =>
  page.locator(".pack-card").evaluateAll((els) =>
    els.map((el) => ({
      id: el.getAttribute("data-pack-id"),
      name: el.querySelector(".pack-name")!.textContent,
      active: el.classList.contains("pack-active"),
      isNew: el.classList.contains("is-new-pack"),
      ribbon: el.querySelector(".new-ribbon") !== null,
      picture: el.querySelector("img")?.getAttribute("src") ?? null,
      meta: el.querySelector(".pack-meta")!.textContent,
    })),
  );

describe("modpack chooser", () => {
  it("shows the list with its marks and preselects the default without storing it", async () => {
    await setState({ modpack_list: PACKS, modpack_catalog: CATALOG });
    const page = await openTab("mods");
    await waitForEntries(page);
    // The empty entries' text can show before the list is in.
    await page.waitForSelector(".pack-card");
    const shown = await cards(page);
    expect(shown.map((c) => [c.id, c.name, c.active, c.isNew, c.ribbon])).toEqual([
      ["alba", "Alba", false, false, false],
      ["brisa", "brisa", true, true, true],
      ["cierzo", "cierzo", false, false, false],
      ["duna", "duna", false, true, true],
    ]);
    expect(shown.map((c) => c.meta)).toEqual(["Java 17 ", "Java 21 • Recomendado", "Java 21 ", "Java 21 "]);
    expect(shown[0].picture).toMatch(/\/server\/api\/modpack\/thumbnail\/alba$/);
    expect(shown.map((c) => c.picture !== null)).toEqual([true, true, false, false]);
    // The world serves the pictures of the packs that have one.
    await page.waitForFunction(() =>
      [...document.querySelectorAll<HTMLImageElement>(".pack-card img")].every((i) => i.complete),
    );
    expect(
      await page
        .locator(".pack-card img")
        .evaluateAll((imgs) => imgs.map((i) => (i as HTMLImageElement).naturalWidth > 0)),
    ).toEqual([true, true]);
    // Server text is shown as text.
    expect(await page.locator('.pack-card[data-pack-id="brisa"] .pack-desc').textContent()).toBe(
      "Temporada nueva <b>con</b> mods.",
    );
    expect(await storedText(page, "selectedModpackId")).toBeNull();
    expect(await infoIds()).toEqual([["brisa"]]);

    await page.click('.pack-card[data-pack-id="alba"]');
    await page.waitForSelector('.optional-entry[data-entry-id="iris"]');
    expect(await storedText(page, "selectedModpackId")).toBe("alba");
  });

  it("asks for a stored pack the list lacks, with no card chosen", async () => {
    await setState({
      modpack_list: PACKS,
      modpack_catalog: { ...CATALOG, "vieja & rara": [entry("v1", { optional: true })] },
    });
    const page = await openTab("mods", { selectedModpackId: "vieja & rara" });
    await page.waitForSelector('.optional-entry[data-entry-id="v1"]');
    expect((await cards(page)).some((c) => c.active)).toBe(false);
    expect(await infoIds()).toEqual([["vieja & rara"]]);
  });
});

describe("entries", () => {
  it("lists each tab's entries with Modrinth details, and toggles change the launch's list", async () => {
    await setState({
      modpack_list: PACKS,
      modpack_catalog: CATALOG,
      modrinth_projects: { YL57xq9U: { title: "Iris <i>Shaders</i>" } },
    });
    const page = await openTab("mods", { selectedModpackId: "alba", disabledOptionalMods: '["gone-elsewhere"]' });
    await page.waitForSelector('.optional-entry[data-entry-id="iris"] .entry-author');
    const rows = await page
      .locator(".optional-entry")
      .evaluateAll((els) =>
        els.map((el) => [
          el.getAttribute("data-entry-id"),
          el.querySelector(".entry-title")!.textContent,
          el.querySelector(".entry-author")?.textContent ?? null,
          el.querySelector(".entry-description")!.textContent,
          el.querySelector("img") !== null,
        ]),
      );
    expect(rows).toEqual([
      ["minimap", "Mini Mapa", null, "minimap.jar", false],
      ["iris", "Iris <i>Shaders</i>", "por prisma", "Shaders compatibles con Sodium.", true],
      ["shapeless", "shapeless.jar", null, "shapeless.jar", false],
    ]);
    expect(await page.locator(".required-entry .entry-title").allTextContents()).toEqual(["Núcleo", "Sodium"]);
    expect(await page.locator(".group-label").allTextContents()).toEqual(["Mods Opcionales (3)", "Mods Requeridos (2)"]);
    expect(await stored(page, "enabledOptionalMods")).toEqual(["minimap", "iris", "shapeless", "faithful", "bsl"]);
    const modrinth = await requested("/modrinth/v2/");
    expect(modrinth.sort()).toEqual([
      "/modrinth/v2/project/AANobbMI",
      "/modrinth/v2/project/YL57xq9U",
      "/modrinth/v2/team/team-iris/members",
      "/modrinth/v2/team/team-sodium/members",
    ]);
    await screenshot(page, "settings-mods");

    await flip(page, "iris");
    expect(await stored(page, "disabledOptionalMods")).toEqual(["gone-elsewhere", "iris"]);
    expect(await stored(page, "enabledOptionalMods")).toEqual(["minimap", "shapeless", "faithful", "bsl"]);
    expect(await page.locator('.optional-entry[data-entry-id="iris"] input').isChecked()).toBe(false);

    // The resource packs tab reads the same switches and keeps the mods' ones.
    await page.click('.settings-tab-button[data-tab-id="resourcepacks"]');
    await page.waitForSelector('.optional-entry[data-entry-id="faithful"] .entry-author');
    expect(await page.locator(".group-label").allTextContents()).toEqual([
      "Resource Packs Opcionales (1)",
      "Resource Packs Requeridos (1)",
    ]);
    expect(await page.locator(".required-entry .entry-title").allTextContents()).toEqual(["Dark UI"]);
    await screenshot(page, "settings-resourcepacks");
    await flip(page, "faithful");
    expect(await stored(page, "enabledOptionalMods")).toEqual(["minimap", "shapeless", "bsl"]);
    await flip(page, "faithful");
    expect(await stored(page, "enabledOptionalMods")).toEqual(["minimap", "shapeless", "faithful", "bsl"]);
    expect(await stored(page, "disabledOptionalMods")).toEqual(["gone-elsewhere", "iris"]);

    // An id switched off in one pack stays off in another that lists it.
    await flip(page, "faithful");
    await page.click('.settings-tab-button[data-tab-id="mods"]');
    await waitForEntries(page);
    await flip(page, "minimap");
    await page.click('.pack-card[data-pack-id="brisa"]');
    await page.waitForSelector('.optional-entry[data-entry-id="brisa-extra"]');
    expect(await page.locator('.optional-entry[data-entry-id="minimap"] input').isChecked()).toBe(false);
    expect(await stored(page, "enabledOptionalMods")).toEqual(["brisa-extra"]);
  });

  it("keeps Modrinth's answers for the page's life and never asks more than four at once for 300 entries", async () => {
    const many = Array.from({ length: 300 }, (_, i) =>
      entry(`m${i}`, { optional: i % 2 === 0, source: "modrinth", downloadUrl: cdn(`P${i}`) }),
    );
    await setState({ modpack_list: [{ id: "big", name: "big", isDefault: true }], modpack_catalog: { big: many } });
    await script({ path_prefix: "/modrinth/v2/", delay_ms: 30 });
    const page = await openTab("mods");
    await page.evaluate(() => {
      const w = window as any;
      w.__open = 0;
      w.__maxOpen = 0;
      const real = window.fetch.bind(window);
      window.fetch = async (...args: Parameters<typeof fetch>) => {
        const modrinth = String(args[0]).includes("/modrinth/v2/");
        if (modrinth) w.__maxOpen = Math.max(w.__maxOpen, ++w.__open);
        try {
          return await real(...args);
        } finally {
          if (modrinth) w.__open--;
        }
      };
    });
    // Opened again so the lookups go through the counting fetch.
    await page.click('.settings-tab-button[data-tab-id="java"]');
    await page.click('.settings-tab-button[data-tab-id="mods"]');
    await page.waitForSelector('.optional-entry[data-entry-id="m0"]');
    // The tab answers while the lookups run.
    const started = Date.now();
    await page.click('.optional-entry[data-entry-id="m0"] label.toggle-switch');
    expect(await stored(page, "disabledOptionalMods")).toEqual(["m0"]);
    expect(Date.now() - started).toBeLessThan(2000);
    await page.waitForFunction(() => document.querySelectorAll(".entry-author").length === 300, null, {
      timeout: 60_000,
    });
    expect(await page.evaluate(() => (window as any).__maxOpen)).toBe(4);

    const asked = (await requested("/modrinth/v2/")).length;
    await page.click('.settings-tab-button[data-tab-id="resourcepacks"]');
    await page.click('.settings-tab-button[data-tab-id="mods"]');
    await page.waitForFunction(() => document.querySelectorAll(".entry-author").length === 300);
    expect((await requested("/modrinth/v2/")).length).toBe(asked);
  }, 120_000);

  it("uses only the description of the pack chosen last when two race", async () => {
    await setState({ modpack_list: PACKS, modpack_catalog: CATALOG });
    // The first description (the preselected pack's) comes late.
    await script({ path: "/server/api/modpack/info", times: 1, delay_ms: 1500 });
    const page = await openTab("mods");
    await page.waitForFunction(() => document.querySelector(".tab-loading") !== null);
    await page.click('.pack-card[data-pack-id="alba"]');
    await page.waitForSelector('.optional-entry[data-entry-id="iris"]');
    await page.waitForTimeout(1800);
    expect(await page.locator('.optional-entry[data-entry-id="brisa-extra"]').count()).toBe(0);
    expect(await stored(page, "enabledOptionalMods")).toEqual(["minimap", "iris", "shapeless", "faithful", "bsl"]);
  });

  it("stores the launch's list from an answer that arrives after the tab was left, and shows nothing of it", async () => {
    await setState({ modpack_list: PACKS, modpack_catalog: CATALOG });
    const page = await openSettings(ctx.h, {
      storage: { selectedModpackId: "alba" },
      responses: { open_mods_folder: { ok: null } },
    });
    // The tab asks for the description only once the list is in, so it is
    // left after that; the answer is held until it was left.
    let asked = false;
    let answer!: () => void;
    const answerNow = new Promise<void>((resolve) => (answer = resolve));
    await page.route(
      (url) => url.pathname === "/server/api/modpack/info",
      async (route) => {
        asked = true;
        await answerNow;
        await route.continue();
      },
    );
    await showTab(page, "mods");
    await expect.poll(() => asked).toBe(true);
    await page.click('.settings-tab-button[data-tab-id="java"]');
    await page.waitForSelector('.settings-tab[data-tab="java"]');
    answer();
    await page.waitForFunction(() => localStorage.getItem("enabledOptionalMods") !== null);
    expect(await stored(page, "enabledOptionalMods")).toEqual(["minimap", "iris", "shapeless", "faithful", "bsl"]);
    await page.waitForTimeout(300);
    expect(await requested("/modrinth/v2/")).toEqual([]);
    expect(await page.locator(".settings-tab").getAttribute("data-tab")).toBe("java");
  });
});

describe("mods folder", () => {
  it("is offered only while own mods are allowed, and opens the stored game folder", async () => {
    await setState({ modpack_list: PACKS, modpack_catalog: CATALOG });
    let page = await openTab("mods");
    await waitForEntries(page);
    expect(await page.locator("text=Abrir carpeta de Mods").count()).toBe(0);
    // Opening the tab stores both records it reads.
    expect(await stored(page, "vt_mc_settings")).toMatchObject({ allowUserMods: false, resolutionWidth: 1280 });
    expect(await stored(page, "vt_launcher_settings")).toEqual({ gameDirectory: "%appdata%/.vantorine" });
    await page.close();

    page = await openTab("mods", {
      vt_mc_settings: '{"allowUserMods":true}',
      vt_launcher_settings: '{"gameDirectory":"D:/Juegos/vt"}',
    });
    await page.click("text=Abrir carpeta de Mods");
    await page.waitForFunction(() => (window as any).__fake.calls.some((c: any) => c.cmd === "open_mods_folder"));
    const calls = await page.evaluate(() =>
      (window as any).__fake.calls.filter((c: any) => c.cmd === "open_mods_folder").map((c: any) => c.args),
    );
    expect(calls).toEqual([{ gameDirectory: "D:/Juegos/vt" }]);
  });
});
