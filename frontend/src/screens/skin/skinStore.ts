// State and operations of the skin selector: the shown tab, the active
// account's profile (skin, model and capes), the upload of a new skin and
// the change of cape. Effects and cleanups belong to the owner that creates
// the store: the selector's component.
import { createSignal } from "solid-js";
import { useNavigate } from "@solidjs/router";
import { changeCape, getAccounts, refreshAccount, uploadSkin, type AccountInfo, type Cape } from "../../api/accounts";
import { AVATAR_SERVICE_URL } from "../../config";
import { alert, openDialog } from "../../api/dialog";
import { getMirrorProfile } from "../../api/profileMirror";
import { errorText } from "../../core/errorText";
import { useScope } from "../../core/scope";
import { skinPicture } from "../../core/defaultSkin";
import { textureImageUrl } from "../../core/textures";
import { capeListOf, chosenCapeUrl, NO_CAPE, readMirrorAnswer } from "./capes";

export type Tab = "skins" | "capes";

const enc = encodeURIComponent;

export function createSkinStore() {
  const navigate = useNavigate();
  const scope = useScope();
  const [tab, setTab] = createSignal<Tab>("skins");
  const [loading, setLoading] = createSignal(true);
  const [busy, setBusy] = createSignal(false);
  const [account, setAccount] = createSignal<AccountInfo | null>(null);
  const [skin, setSkin] = createSignal("");
  const [selected, setSelected] = createSignal("");
  const [slim, setSlim] = createSignal(false);
  const [capes, setCapes] = createSignal<Cape[]>([NO_CAPE]);
  // Made once, so a picture that failed is not tried again at each tab change.
  const face = skinPicture(skin);

  // The viewer panel's build: every load ends with the model rebuilt, and an
  // upload stays busy until it is.
  let buildViewer: (() => Promise<void>) | undefined;
  const bindViewer = (build: () => Promise<void>) => {
    buildViewer = build;
  };

  async function load() {
    try {
      const list = await getAccounts();
      const active = (Array.isArray(list) ? list : []).find((a) => a.isActive === true);
      if (active && scope.alive) {
        setAccount(active);
        setSkin(active.skinUrl ? textureImageUrl(active.skinUrl) : `${AVATAR_SERVICE_URL}/skin/${enc(active.name)}`);
        const res = await getMirrorProfile(active.uuid);
        let mirrorCape = "";
        if (res.ok) {
          const told = readMirrorAnswer(await res.json());
          setSlim(told.slim);
          mirrorCape = told.capeName;
        }
        const built = capeListOf(active);
        setCapes(built);
        setSelected(chosenCapeUrl(built, active.activeCapeId, mirrorCape));
      }
    } catch (e) {
      console.error("Failed to load account data:", errorText(e));
    }
    if (!scope.alive) return;
    setLoading(false);
    await buildViewer?.();
  }

  async function uploadNewSkin() {
    let path: unknown;
    try {
      path = await openDialog({ multiple: false, filters: [{ name: "Imágenes", extensions: ["png"] }] });
    } catch (e) {
      console.error("Error importing skin:", errorText(e));
      return;
    }
    if (typeof path !== "string" || path === "" || !scope.alive) return;
    setBusy(true);
    try {
      await uploadSkin(path, slim() ? "slim" : "classic");
    } catch (e) {
      alert("Error al subir la skin a Minecraft: " + errorText(e));
      setBusy(false);
      return;
    }
    if (scope.alive) await load();
    setBusy(false);
  }

  async function applyCape() {
    const entry = capes().find((c) => c.url === selected());
    if (entry) {
      setBusy(true);
      try {
        await changeCape(entry.id);
        await refreshAccount(account()?.uuid ?? "");
      } catch (e) {
        alert("Error al aplicar la capa: " + errorText(e));
        setBusy(false);
        return;
      }
    }
    if (scope.alive) navigate("/");
  }

  const backToLauncher = () => navigate("/");
  const offline = () => account()?.type === "offline";
  const chosenAlias = () => capes().find((c) => c.url === selected())?.alias ?? NO_CAPE.alias;

  void load();

  return {
    scope,
    tab,
    setTab,
    loading,
    busy,
    account,
    offline,
    skin,
    face,
    slim,
    capes,
    selected,
    setSelected,
    chosenAlias,
    bindViewer,
    uploadNewSkin,
    applyCape,
    backToLauncher,
  };
}

export type SkinStore = ReturnType<typeof createSkinStore>;
