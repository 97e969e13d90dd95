import { beforeEach, describe, expect, it, vi } from "vitest";
import * as dialog from "../../src/api/dialog";
import * as opener from "../../src/api/opener";
import * as win from "../../src/api/window";
import { createFakeCore, installWindow, type FakeCore } from "./fakes";

let core: FakeCore;
beforeEach(() => {
  core = createFakeCore();
  installWindow(core);
});

describe("window, dialogs and addresses", () => {
  it.each<[string, () => Promise<unknown>, string, unknown]>([
    ["minimise", win.minimizeWindow, "plugin:window|minimize", {}],
    ["maximise", win.toggleMaximizeWindow, "plugin:window|toggle_maximize", {}],
    ["close", win.closeWindow, "plugin:window|close", {}],
    ["size", () => win.setWindowSize(900, 600), "plugin:window|set_size", { width: 900, height: 600 }],
    ["full screen", () => win.setWindowFullscreen(true), "plugin:window|set_fullscreen", { fullscreen: true }],
    ["resizable", () => win.setWindowResizable(false), "plugin:window|set_resizable", { resizable: false }],
    ["centre", win.centerWindow, "plugin:window|center", {}],
    ["chooser", () => dialog.openDialog({ directory: true }), "plugin:dialog|open", { directory: true }],
  ])("%s calls its operation", async (_n, call, cmd, args) => {
    await call();
    expect(core.calls).toEqual([{ cmd, args }]);
  });

  it("alert returns at once and a failed box only reaches the console", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    core.answer = () => Promise.reject("Command plugin:dialog|message not allowed by ACL");
    expect(dialog.alert("Hola")).toBeUndefined();
    expect(core.calls).toEqual([{ cmd: "plugin:dialog|message", args: { message: "Hola" } }]);
    await new Promise((r) => setTimeout(r, 0));
    expect(log).toHaveBeenCalled();
  });

  it.each([
    [true, true],
    [false, false],
    [null, false],
  ])("confirm answering %j gives %s", async (answer, expected) => {
    core.answer = async () => answer;
    await expect(dialog.confirm("Delete?")).resolves.toBe(expected);
  });

  it.each([
    ["https://discord.gg/x", true],
    ["http://example.com/a", true],
    ["javascript:alert(1)", false],
    ["file:///etc/passwd", false],
    ["mailto:a@b.c", false],
    ["not an address", false],
  ])("opening %s is %s", async (url, allowed) => {
    const result = opener.openUrl(url);
    if (allowed) {
      await result;
      expect(core.calls).toEqual([{ cmd: "plugin:shell|open", args: { path: url } }]);
    } else {
      await expect(result).rejects.toBeTypeOf("string");
      expect(core.calls).toEqual([]);
    }
  });
});
