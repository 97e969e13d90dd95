// The launcher's home screen: the play section with its launch, and around
// it the background, logos, account box, player count, side navigation,
// advertisement, play time and the hidden key sequences.
import { createMemo, createSignal, For, onMount, Show, type JSX } from "solid-js";
import { useNavigate } from "@solidjs/router";
import { getAccounts, type AccountInfo } from "../../api/accounts";
import { GAME_EXITED, GAME_LOG, LAUNCH_STATUS, launchMinecraft, refreshPlayState } from "../../api/game";
import { adImageUrl, apiUrl, getModpackInfo } from "../../api/server";
import {
  API_BASE,
  AVATAR_SERVICE_URL,
  CREATOR_ONE_NAME,
  CREATOR_ONE_URL,
  CREATOR_TWO_NAME,
  CREATOR_TWO_URL,
  DISCORD_URL,
  GAME_SERVER_ADDRESS,
  IMAGE_PROXY_URL,
  LOGO_VIDEO_URL,
  SHOP_URL,
  STATUS_SERVICE_URL,
  WEBSITE_URL,
  X_URL,
} from "../../config";
import { openUrl } from "../../api/opener";
import { useScope } from "../../core/scope";
import { accountBox } from "./avatar";
import { KeySequences } from "./keySequences";
import { launchStore } from "./launchStore";
import { BUTTON_ON, formatPlayTime, playButton, statusLineText } from "./launchText";
import { DiscordIcon, DocumentIcon, GearIcon, GlobeIcon, PencilIcon, ShopIcon, VideoIcon, XMarkIcon } from "./NavIcons";
import { fetchAdLink, fetchPlayerCount, playerCountUrl, type PlayerCount } from "./outside";
import UpdateBanner from "../../components/UpdateBanner";
import "./MainPage.css";

export const PLAY_STATE_POLL_MS = 2000;
export const IDLE_AFTER_MS = 5000;

// A value put inside url("...") of a style rule.
function cssUrl(url: string): string {
  return `url("${url.replace(/["\\\n\r\f]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `)}")`;
}

/** The alternate logo's looping video in golden mode. */
function LogoVideo(props: { class: string }) {
  let video!: HTMLVideoElement;
  // Built from a template, the video is made outside the document; WebKitGTK
  // then never picks its source by itself. Told to once it is in place.
  onMount(() => {
    video.muted = true;
    video.load();
  });
  return (
    <video ref={video} class={`${props.class} logo-video`} autoplay loop muted playsinline>
      <source src={LOGO_VIDEO_URL} type="video/mp4" />
    </video>
  );
}

export default function MainPage() {
  const scope = useScope();
  const navigate = useNavigate();
  const store = launchStore;

  const [accounts, setAccounts] = createSignal<AccountInfo[]>([]);
  const [idle, setIdle] = createSignal(false);
  const [alternateLogo, setAlternateLogo] = createSignal(false);
  const [golden, setGolden] = createSignal(false);
  const [adFailed, setAdFailed] = createSignal(false);
  const [playerCount, setPlayerCount] = createSignal<PlayerCount | null>(null);
  // The background update check runs once the page's own requests are done.
  const [updateCheckDue, setUpdateCheckDue] = createSignal(false);

  const activeAccount = createMemo(() => accounts().find((a) => a.isActive));
  const hasActive = () => activeAccount() !== undefined;
  const statusText = () => statusLineText(store.launch(), hasActive());
  const button = () => playButton(store.launch().status, store.running(), hasActive(), store.launching());
  const newestLogLine = () => store.logTail()[store.logTail().length - 1] ?? "";
  // Built once per showing, so each showing fetches the banner anew.
  const adImage = adImageUrl(Date.now());
  // Left behind when the page is left: requests still on their way stop.
  const requests = new AbortController();
  scope.onDispose(() => requests.abort());

  let background!: HTMLDivElement;

  const press = () => {
    void store.press({
      apiBase: API_BASE,
      hasActiveAccount: hasActive,
      fetchModpackInfo: getModpackInfo,
      launch: launchMinecraft,
    });
  };

  const open = (url: string) => {
    openUrl(url).catch((e) => console.error("Failed to open link:", e));
  };

  const openAdLink = async () => {
    try {
      const link = await fetchAdLink(apiUrl("/ad/link"), requests.signal);
      if (link && scope.alive) await openUrl(link);
    } catch (e) {
      // Nothing is shown for a banner link that cannot be followed.
      console.error("Failed to open the advertisement:", e);
    }
  };

  // Parallax: the latest pointer position is painted at the next animation
  // frame, as a transform only, so a burst of moves costs one style change.
  let frame: number | undefined;
  let pointerX = 0;
  let pointerY = 0;
  let width = window.innerWidth;
  let height = window.innerHeight;
  const paintBackground = () => {
    frame = undefined;
    const x = (pointerX / width - 0.5) * 2;
    const y = (pointerY / height - 0.5) * 2;
    background.style.transform = `translate(${x * -15}px, ${y * -15}px) scale(1.05)`;
  };
  scope.onDispose(() => {
    if (frame !== undefined) cancelAnimationFrame(frame);
  });

  let idleTimer: number | undefined;
  const onMouseMove = (e: MouseEvent) => {
    pointerX = e.clientX;
    pointerY = e.clientY;
    if (frame === undefined) frame = requestAnimationFrame(paintBackground);
    setIdle(false);
    scope.clearTimer(idleTimer);
    idleTimer = scope.setTimeout(() => setIdle(true), IDLE_AFTER_MS);
  };

  const sequences = new KeySequences({
    setTimeout: (fn, ms) => scope.setTimeout(fn, ms),
    clearTimer: (id) => scope.clearTimer(id),
  });
  scope.onDispose(() => sequences.cancel());
  const onKeyDown = (e: KeyboardEvent) => {
    const action = sequences.press(typeof e.key === "string" ? e.key : "");
    if (action === "snake") navigate("/snake");
    else if (action === "alternate-logo") setAlternateLogo((on) => !on);
    else if (action === "golden-mode") setGolden((on) => !on);
  };

  onMount(async () => {
    try {
      await scope.listen<unknown>(LAUNCH_STATUS, (e) => store.onLaunchStatus(e.payload));
      await scope.listen<unknown>(GAME_LOG, (e) => store.onGameLog(e.payload));
      await scope.listen<unknown>(GAME_EXITED, () => store.onGameExited());
    } catch (e) {
      console.error("Failed to listen to the launch events:", e);
    }
    scope.setInterval(() => void store.poll(refreshPlayState), PLAY_STATE_POLL_MS);
    await store.poll(refreshPlayState);
    if (!scope.alive) return;
    try {
      const list = await getAccounts();
      if (scope.alive) setAccounts(list);
    } catch (e) {
      console.error("Failed to load accounts:", e);
    }
    if (!scope.alive) return;
    try {
      const count = await fetchPlayerCount(playerCountUrl(STATUS_SERVICE_URL, GAME_SERVER_ADDRESS), requests.signal);
      if (scope.alive) setPlayerCount(count);
    } catch (e) {
      if (scope.alive) console.error("Error fetching player count:", e);
    }
    if (!scope.alive) return;
    setUpdateCheckDue(true);
    scope.onWindow("keydown", onKeyDown);
    scope.onWindow("mousemove", onMouseMove);
    scope.onWindow("resize", () => {
      width = window.innerWidth;
      height = window.innerHeight;
    });
  });

  const logo = (alt: string, cls: string): JSX.Element => (
    <Show
      when={alternateLogo() && golden()}
      fallback={
        <img
          src={alternateLogo() ? "/logo2.png" : "/logo.png"}
          alt={alt}
          class={cls}
          style="transition:content 0.3s ease"
        />
      }
    >
      <LogoVideo class={cls} />
    </Show>
  );

  const navEntries: { label: string; icon: () => JSX.Element; go: () => void }[] = [
    { label: "Ajustes", icon: GearIcon, go: () => navigate("/settings") },
    { label: "Discord", icon: DiscordIcon, go: () => open(DISCORD_URL) },
    { label: "Web", icon: GlobeIcon, go: () => open(WEBSITE_URL) },
    { label: "Tienda", icon: ShopIcon, go: () => open(SHOP_URL) },
    { label: "Normativa", icon: DocumentIcon, go: () => open(`${WEBSITE_URL}/normativa`) },
    { label: "Twitter", icon: XMarkIcon, go: () => open(X_URL) },
    { label: CREATOR_ONE_NAME, icon: VideoIcon, go: () => open(CREATOR_ONE_URL) },
    { label: CREATOR_TWO_NAME, icon: VideoIcon, go: () => open(CREATOR_TWO_URL) },
  ];

  return (
    <div class="launcher-layout" classList={{ "idle-mode": idle(), "golden-mode": golden() }} data-screen="MainPage">
      <div class="parallax-bg" ref={background} style={{ transform: "translate(0px, 0px) scale(1.05)" }} />

      <UpdateBanner ready={updateCheckDue()} />

      <div class="idle-logo-container">{logo("Vantorine Big Logo", "idle-logo")}</div>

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

      <div class="debug-actions">
        <span class="technical-info">Playtime: {formatPlayTime(store.playSeconds())}</span>
      </div>

      <div class="logo-container">{logo("VT Logo", "floating-logo")}</div>

      <Show when={!adFailed()}>
        <div class="ad-container" onClick={() => void openAdLink()}>
          <img src={adImage} alt="Anuncio del Servidor" onError={() => setAdFailed(true)} />
        </div>
      </Show>

      <Show when={activeAccount()}>
        {(account) => {
          const box = () => accountBox(account(), IMAGE_PROXY_URL);
          return (
            <div class="user-profile glass">
              <div
                class="avatar-container"
                classList={{ clickable: box().clickable }}
                title={box().clickable ? "Cambiar Skin" : ""}
                onClick={() => {
                  if (box().clickable) navigate("/skin-selector");
                }}
              >
                <Show
                  when={box().skinImage}
                  fallback={<img class="user-avatar" src={`${AVATAR_SERVICE_URL}/avatar/steve`} alt="User Avatar" />}
                >
                  {(skin) => <div class="user-avatar custom-head-crop" style={{ "background-image": cssUrl(skin()) }} />}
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

      <div class="server-stats glass">
        <div class="stats-title">Jugadores</div>
        <div class="stats-count">{playerCount() ? `${playerCount()!.online}/${playerCount()!.maxPlayers}` : "/"}</div>
      </div>

      <div class="play-section">
        <div class="status-indicator">
          <Show
            when={store.launch().status === "error"}
            fallback={
              <Show when={statusText() !== ""}>
                <div class="status-wrapper">
                  <span class="status-msg">{statusText()}</span>
                </div>
              </Show>
            }
          >
            <div class="error-box">
              <span class="error-text">{statusText()}</span>
              <button class="dismiss-btn" onClick={() => store.dismissError()}>
                ✕
              </button>
            </div>
          </Show>
        </div>
        <button class="play-button" disabled={!button().enabled} onClick={press}>
          <img src={button().image} alt="JUGAR" class={button().ready ? "play-button-img" : undefined} />
          {/* The hover picture is an element of its own, there only while ready:
              a picture swapped in by the style sheet stayed drawn in WebKitGTK
              after the button turned busy. */}
          <Show when={button().ready}>
            <img class="play-button-hover" src={BUTTON_ON} alt="" aria-hidden="true" />
          </Show>
        </button>
      </div>

      <Show when={store.launch().status === "working"}>
        <div class="bottom-progress-container">
          <div
            class="bottom-progress-bar"
            classList={{ indeterminate: store.percent() === null }}
            style={{ width: store.percent() === null ? undefined : `${store.percent()}%` }}
          />
        </div>
      </Show>

      <Show when={store.running() && store.logTail().length > 0}>
        <div class="minimal-log-line" title={newestLogLine()}>
          <span class="log-prefix">LOG ›</span> {newestLogLine()}
        </div>
      </Show>
    </div>
  );
}
