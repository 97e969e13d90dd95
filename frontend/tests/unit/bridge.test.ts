import { beforeEach, describe, expect, it } from "vitest";
import * as bridge from "../../src/core/bridge";
import { createFakeCore, installWindow, type FakeCore } from "./fakes";

let core: FakeCore;
beforeEach(() => {
  core = createFakeCore();
  installWindow(core);
});

describe("invoke", () => {
  it("resolves with the command's JSON result", async () => {
    core.answer = async () => ({ is_running: false, total_seconds: 5 });
    await expect(bridge.invoke("refresh_play_state")).resolves.toEqual({ is_running: false, total_seconds: 5 });
    expect(core.calls).toEqual([{ cmd: "refresh_play_state", args: {} }]);
  });

  it.each([
    ["a text", "Command nope not found", "Command nope not found"],
    ["an Error", new Error("boom"), "boom"],
    ["an object", { code: 1 }, '{"code":1}'],
  ])("rejects with plain text when the core rejects with %s", async (_n, reason, text) => {
    core.answer = () => Promise.reject(reason);
    await expect(bridge.invoke("x")).rejects.toBe(text);
  });

  it("rejects with text when there is no core", async () => {
    installWindow(undefined);
    await expect(bridge.invoke("get_accounts")).rejects.toBe(bridge.NO_CORE);
  });

  it("passes channels as their id, also nested", async () => {
    const channel = new bridge.Channel(() => {});
    await bridge.invoke("plugin:updater|download_and_install", { onEvent: channel, list: [channel], n: 1 });
    expect(core.calls[0].args).toEqual({
      onEvent: { __channel: channel.id },
      list: [{ __channel: channel.id }],
      n: 1,
    });
  });
});

describe("listen", () => {
  it("delivers event records and stops once, however often asked", async () => {
    const seen: unknown[] = [];
    const stop = await bridge.listen<string>("game-log", (e) => seen.push(e));
    core.emit("game-log", "line 1");
    core.emit("game-exited", null);
    stop();
    stop();
    core.emit("game-log", "line 2");
    expect(seen).toEqual([{ event: "game-log", id: 1, payload: "line 1" }]);
    await Promise.resolve();
    expect(core.unlistened).toEqual([1]);
  });
});
