// The active account's box on the main page: its face, name and kind, and
// the way to the skin selector where the account can change its skin.
import { Show } from "solid-js";
import type { AccountInfo } from "../../api/accounts";
import { AVATAR_SERVICE_URL, IMAGE_PROXY_URL } from "../../config";
import { skinPicture } from "../../core/defaultSkin";
import { accountBox } from "./avatar";
import { PencilIcon } from "./NavIcons";

// A value put inside url("...") of a style rule.
function cssUrl(url: string): string {
  return `url("${url.replace(/["\\\n\r\f]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `)}")`;
}

export default function AccountBox(props: { account: AccountInfo | undefined; onChangeSkin: () => void }) {
  return (
    <Show when={props.account}>
      {(account) => {
        const box = () => accountBox(account(), IMAGE_PROXY_URL);
        const picture = skinPicture(() => box().skinImage ?? "");
        return (
          <div class="user-profile glass">
            <div
              class="avatar-container"
              classList={{ clickable: box().clickable }}
              title={box().clickable ? "Cambiar Skin" : ""}
              onClick={() => {
                if (box().clickable) props.onChangeSkin();
              }}
            >
              <Show
                when={box().skinImage}
                fallback={<img class="user-avatar" src={`${AVATAR_SERVICE_URL}/avatar/steve`} alt="User Avatar" />}
              >
                <div class="user-avatar custom-head-crop" style={{ "background-image": cssUrl(picture()) }} />
              </Show>
              <Show when={box().clickable}>
                <div class="avatar-edit-overlay">
                  <PencilIcon />
                </div>
              </Show>
            </div>
            <div class="user-details">
              <span class="username">{box().name}</span>
              <span class="account-type">{box().kind}</span>
            </div>
          </div>
        );
      }}
    </Show>
  );
}
