import { describe, expect, it } from "vitest";
import type { AccountInfo } from "../../../src/api/accounts";
import { accountBox, textureImageUrl } from "../../../src/screens/main/avatar";
import { accountInfo } from "../../accounts";

const PROXY = "http://proxy.test";

function account(type: "microsoft" | "offline", skinUrl: string | null): AccountInfo {
  return accountInfo({ uuid: "u", name: "Alex", type, skinUrl });
}

describe("texture address", () => {
  it.each([
    ["http://textures.minecraft.net/texture/ab12", `${PROXY}/?url=textures.minecraft.net/texture/ab12`],
    ["https://textures.minecraft.net/texture/a b", `${PROXY}/?url=textures.minecraft.net/texture/a b`],
    ["http://skins.example/s.png", "http://skins.example/s.png"],
    ["", ""],
  ])("%j -> %j", (url, expected) => {
    expect(textureImageUrl(url, PROXY)).toBe(expected);
  });
});

describe("account box", () => {
  it.each<[string, AccountInfo, string, boolean, string | null]>([
    ["offline", account("offline", "http://textures.minecraft.net/texture/x"), "Cuenta No Premium", false, null],
    ["Microsoft without a skin", account("microsoft", null), "Cuenta Premium Microsoft", true, null],
    ["Microsoft with an empty skin", account("microsoft", ""), "Cuenta Premium Microsoft", true, null],
    [
      "Microsoft with a skin",
      account("microsoft", "http://textures.minecraft.net/texture/x"),
      "Cuenta Premium Microsoft",
      true,
      `${PROXY}/?url=textures.minecraft.net/texture/x`,
    ],
  ])("%s", (_name, acc, kind, clickable, skinImage) => {
    expect(accountBox(acc, PROXY)).toEqual({ name: "Alex", kind, clickable, skinImage });
  });
});
