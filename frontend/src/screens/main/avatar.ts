// The account box's rules: the account kind, the avatar picture and the
// skin address through the image proxy.
import type { AccountInfo } from "../../api/accounts";
import { textureImageUrl } from "../../core/textures";

export { textureImageUrl };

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
