// The account box's rules: the account kind, the avatar picture and the
// skin address through the image proxy.
import type { AccountInfo } from "../../api/accounts";

export const TEXTURE_HOST = "textures.minecraft.net";

/**
 * A texture on the Minecraft texture host goes through the image proxy, as
 * its root path with `url` set to the address less its scheme (left as it
 * is, not encoded); any other address is used unchanged; empty gives none.
 */
export function textureImageUrl(url: string | null | undefined, proxyBase: string): string {
  if (!url) return "";
  if (!url.includes(TEXTURE_HOST)) return url;
  return `${proxyBase}/?url=${url.replace(/^https?:\/\//, "")}`;
}

export interface AccountBox {
  name: string;
  kind: string;
  /** Microsoft accounts: tooltip, badge and a click to the skin selector. */
  clickable: boolean;
  /** The skin picture whose face is shown, or null for the default face. */
  skinImage: string | null;
}

export function accountBox(account: AccountInfo, proxyBase: string): AccountBox {
  const offline = account.type === "offline";
  const skin = offline ? "" : textureImageUrl(account.skinUrl, proxyBase);
  return {
    name: account.name,
    kind: offline ? "Cuenta No Premium" : "Cuenta Premium Microsoft",
    clickable: !offline,
    skinImage: skin ? skin : null,
  };
}
