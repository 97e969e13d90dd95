// The main page's side navigation: the settings and the outside addresses.
import { For, type JSX } from "solid-js";
import { openUrl } from "../../api/opener";
import {
  CREATOR_ONE_NAME,
  CREATOR_ONE_URL,
  CREATOR_TWO_NAME,
  CREATOR_TWO_URL,
  DISCORD_URL,
  SHOP_URL,
  WEBSITE_URL,
  X_URL,
} from "../../config";
import { DiscordIcon, DocumentIcon, GearIcon, GlobeIcon, ShopIcon, VideoIcon, XMarkIcon } from "./NavIcons";

export default function SideNav(props: { navigate: (path: string) => void }) {
  const open = (url: string) => {
    openUrl(url).catch((e) => console.error("Failed to open link:", e));
  };

  const navEntries: { label: string; icon: () => JSX.Element; go: () => void }[] = [
    { label: "Ajustes", icon: GearIcon, go: () => props.navigate("/settings") },
    { label: "Discord", icon: DiscordIcon, go: () => open(DISCORD_URL) },
    { label: "Web", icon: GlobeIcon, go: () => open(WEBSITE_URL) },
    { label: "Tienda", icon: ShopIcon, go: () => open(SHOP_URL) },
    { label: "Normativa", icon: DocumentIcon, go: () => open(`${WEBSITE_URL}/normativa`) },
    { label: "Twitter", icon: XMarkIcon, go: () => open(X_URL) },
    { label: CREATOR_ONE_NAME, icon: VideoIcon, go: () => open(CREATOR_ONE_URL) },
    { label: CREATOR_TWO_NAME, icon: VideoIcon, go: () => open(CREATOR_TWO_URL) },
  ];

  return (
    <nav class="side-nav">
      <For each={navEntries}>
        {(entry) => (
          <div class="nav-item" onClick={entry.go}>
            {entry.icon()}
            <span class="nav-label">{entry.label}</span>
          </div>
        )}
      </For>
    </nav>
  );
}
