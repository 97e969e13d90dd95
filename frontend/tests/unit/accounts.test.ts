import { beforeEach, describe, expect, it, vi } from "vitest";
import { createAccountBook, offlineNameToAdd } from "../../src/components/accountBook";
import { createMicrosoftSignIn } from "../../src/components/microsoftSignIn";
import { createScope, type Scope } from "../../src/core/scope";
import { createFakeCore, installWindow, type FakeCore } from "./fakes";
import { deferred, settle } from "./fakeFetch";

let core: FakeCore;
let scope: Scope;
beforeEach(() => {
  core = createFakeCore();
  installWindow(core);
  scope = createScope();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

const calls = (cmd?: string) => core.calls.filter((c) => cmd === undefined || c.cmd === cmd);

describe("offline names", () => {
  it.each<[string, string | null]>([
    ["", null],
    ["   ", null],
    ["\t\n ", null],
    ["Steve", "Steve"],
    ["  Steve  ", "Steve"],
    ["  Mr  Steve ", "Mr  Steve"],
    ["ñandú_42", "ñandú_42"],
  ])("%j is added as %j", async (typed, sent) => {
    expect(offlineNameToAdd(typed)).toBe(sent);
    await createAccountBook(scope).addOffline(typed);
    expect(calls("add_offline_account").map((c) => c.args)).toEqual(sent === null ? [] : [{ name: sent }]);
  });
});

describe("account changes", () => {
  it("ask for the list again only after a change succeeded", async () => {
    core.answer = async (cmd) => {
      if (cmd === "get_accounts") return [];
      if (cmd === "remove_account") throw "Failed to save accounts: disk full";
      return null;
    };
    const book = createAccountBook(scope);
    await book.choose("u1");
    expect(calls().map((c) => c.cmd)).toEqual(["set_active_account", "get_accounts"]);
    await book.remove("u1");
    expect(calls().map((c) => c.cmd)).toEqual(["set_active_account", "get_accounts", "remove_account"]);
  });

  it("drop a list that arrives after the screen was left", async () => {
    const answer = deferred<unknown>();
    core.answer = () => answer.promise;
    const book = createAccountBook(scope);
    const pending = book.refresh();
    scope.dispose();
    answer.resolve([{ uuid: "u1", name: "Steve", type: "offline", isActive: true }]);
    await pending;
    expect(book.accounts()).toEqual([]);
  });
});

describe("Microsoft sign-in", () => {
  const handlers = () => ({ onSuccess: vi.fn(), onError: vi.fn(), onStartFailed: vi.fn() });

  it.each<[string, () => void, string | null]>([
    ["succeeds", () => core.emit("login-success", { uuid: "u" }), "onSuccess"],
    ["fails later", () => core.emit("login-error", "Xbox account required."), "onError"],
  ])("stays busy until it %s", async (_name, outcome, called) => {
    const h = handlers();
    const signIn = createMicrosoftSignIn(scope, h);
    await signIn.ready;
    await signIn.start();
    expect(signIn.signingIn()).toBe(true);
    expect(calls("start_ms_login")).toHaveLength(1);
    outcome();
    expect(signIn.signingIn()).toBe(false);
    expect(h.onSuccess).toHaveBeenCalledTimes(called === "onSuccess" ? 1 : 0);
    if (called === "onError") expect(h.onError).toHaveBeenCalledWith("Xbox account required.");
  });

  it("ends busy at once with the core's reason when the start is refused", async () => {
    core.answer = async () => {
      throw "A login is already in progress.";
    };
    const h = handlers();
    const signIn = createMicrosoftSignIn(scope, h);
    await signIn.start();
    expect(signIn.signingIn()).toBe(false);
    expect(h.onStartFailed).toHaveBeenCalledWith("A login is already in progress.");
  });

  it("starts no second sign-in while one runs", async () => {
    const signIn = createMicrosoftSignIn(scope, handlers());
    await signIn.start();
    await signIn.start();
    expect(calls("start_ms_login")).toHaveLength(1);
  });

  it("stops listening when the screen is left, also before listening had begun", async () => {
    for (const early of [false, true]) {
      core = createFakeCore();
      installWindow(core);
      scope = createScope();
      const release = early ? core.holdListen() : () => {};
      const h = handlers();
      const signIn = createMicrosoftSignIn(scope, h);
      await signIn.start();
      scope.dispose();
      release();
      await signIn.ready;
      await settle();
      expect(core.listeners.size).toBe(0);
      core.emit("login-success", {});
      core.emit("login-error", "Login window was closed.");
      expect(h.onSuccess).not.toHaveBeenCalled();
      expect(h.onError).not.toHaveBeenCalled();
    }
  });
});
