// The launcher's home screen: the play section with its launch, and around
// it the background, logos, account box, player count, side navigation,
// advertisement, play time and the hidden key sequences.
import { createEffect, createMemo, createSignal, onMount, Show, type JSX } from "solid-js";
import { useNavigate } from "@solidjs/router";
import { getAccounts, type AccountInfo } from "../../api/accounts";
import { GAME_EXITED, GAME_LOG, LAUNCH_STATUS, refreshPlayState } from "../../api/game";
import { adImageUrl, apiUrl } from "../../api/server";
import { GAME_SERVER_ADDRESS, LOGO_VIDEO_URL, STATUS_SERVICE_URL } from "../../config";
import { openUrl } from "../../api/opener";
import { useScope } from "../../core/scope";
import AccountBox from "./AccountBox";
import { KeySequences } from "./keySequences";
import { launchStore } from "./launchStore";
import { formatPlayTime } from "./launchText";
import { fetchAdLink, fetchPlayerCount, playerCountUrl, type PlayerCount } from "../../api/outside";
import PaintedFilters from "./PaintedFilters";
import Parallax, { type ParallaxControls } from "./Parallax";
import PlaySection from "./PlaySection";
import SideNav from "./SideNav";
import UpdateBanner from "../../components/UpdateBanner";
import "./MainPage.css";

export const PLAY_STATE_POLL_MS = 2000;
export const IDLE_AFTER_MS = 5000;

/** The alternate logo's looping video in golden mode; `onDrawn` once its first frame is on screen. */
function LogoVideo(props: { class: string; onDrawn: () => void }) {
  let video!: HTMLVideoElement;
  // Built from a template, the video is made outside the document; WebKitGTK
  // then never picks its source by itself. Told to once it is in place.
  onMount(() => {
    video.muted = true;
    video.load();
    const drawn = () => {
      if (video.isConnected) props.onDrawn();
    };
    if (typeof video.requestVideoFrameCallback === "function") video.requestVideoFrameCallback(drawn);
    else video.addEventListener("loadeddata", () => requestAnimationFrame(() => requestAnimationFrame(drawn)));
  });
  return (
    <video ref={video} class={`${props.class} logo-video`} autoplay loop muted playsinline>
      <source src={LOGO_VIDEO_URL} type="video/mp4" />
    </video>
  );
}

/**
 * The logo picture, or its video. A video is drawn only once decoded, which
 * takes a while on a busy machine: the picture stays over it until then, so
 * the logo never leaves the screen at the switch. The picture is never taken
 * away: one made anew when the video went was drawn empty until decoded, so
 * it waits under the video, still painted, for the switch back.
 */
function Logo(props: { alt: string; class: string; alternate: boolean; video: boolean }) {
  const [videoDrawn, setVideoDrawn] = createSignal(false);
  createEffect(() => {
    if (!props.video) setVideoDrawn(false);
  });
  const under = () => props.video && videoDrawn();
  return (
    <>
      <Show when={props.video}>
        <LogoVideo class={props.class} onDrawn={() => setVideoDrawn(true)} />
      </Show>
      <img
        src={props.alternate ? "/logo2.png" : "/logo.png"}
        alt={props.alt}
        aria-hidden={under() ? "true" : undefined}
        class={props.class}
        classList={{ "logo-over-video": props.video && !videoDrawn(), "logo-under-video": under() }}
        style="transition:content 0.3s ease"
      />
    </>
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
  // Built once per showing, so each showing fetches the banner anew.
  const adImage = adImageUrl(Date.now());
  // Left behind when the page is left: requests still on their way stop.
  const requests = new AbortController();
  scope.onDispose(() => requests.abort());

  const openAdLink = async () => {
    try {
      const link = await fetchAdLink(apiUrl("/ad/link"), requests.signal);
      if (link && scope.alive) await openUrl(link);
    } catch (e) {
      // Nothing is shown for a banner link that cannot be followed.
      console.error("Failed to open the advertisement:", e);
    }
  };

  let parallax!: ParallaxControls;

  let idleTimer: number | undefined;
  const onMouseMove = (e: MouseEvent) => {
    parallax.follow(e.clientX, e.clientY);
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
    scope.onWindow("resize", () => parallax.resize());
  });

  const logo = (alt: string, cls: string): JSX.Element => (
    <Logo alt={alt} class={cls} alternate={alternateLogo()} video={alternateLogo() && golden()} />
  );

  return (
    <div class="launcher-layout" classList={{ "idle-mode": idle(), "golden-mode": golden() }} data-screen="MainPage">
      <PaintedFilters />
      <Parallax scope={scope} controls={(c) => (parallax = c)} />

      <UpdateBanner ready={updateCheckDue()} />

      <div class="idle-logo-container">{logo("Vantorine Big Logo", "idle-logo")}</div>

      <SideNav navigate={navigate} />

      <div class="debug-actions">
        <span class="technical-info">Playtime: {formatPlayTime(store.playSeconds())}</span>
      </div>

      <div class="logo-container">{logo("VT Logo", "floating-logo")}</div>

      <Show when={!adFailed()}>
        <div class="ad-container" onClick={() => void openAdLink()}>
          <img src={adImage} alt="Anuncio del Servidor" onError={() => setAdFailed(true)} />
        </div>
      </Show>

      <AccountBox account={activeAccount()} onChangeSkin={() => navigate("/skin-selector")} />

      <div class="server-stats glass">
        <div class="stats-title">Jugadores</div>
        <div class="stats-count">{playerCount() ? `${playerCount()!.online}/${playerCount()!.maxPlayers}` : "/"}</div>
      </div>

      <PlaySection store={store} hasActiveAccount={hasActive} />
    </div>
  );
}
