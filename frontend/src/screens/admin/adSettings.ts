// State and operations of the advertisement: the banner's link and the
// image to upload, loaded from and saved to the server.
import { createSignal } from "solid-js";
import { adminGetAd, adminSaveAd } from "../../api/server";
import { alert } from "../../api/dialog";
import { attempt, objectField, withBusy } from "./run";

export const AD_SAVED = "Anuncio guardado correctamente.";

/** What outlives the tab: the link and an image chosen but not saved yet. */
export function createAdSettings() {
  const [link, setLink] = createSignal("");
  const [image, setImage] = createSignal<File | null>(null);
  const [saving, setSaving] = createSignal(false);

  const load = () =>
    attempt("Failed to load the advertisement", async () => {
      const res = await adminGetAd();
      if (!res.ok) return;
      const url = objectField<unknown>(await res.json(), "redirectUrl");
      setLink(typeof url === "string" ? url : "");
    });

  const save = () =>
    withBusy(setSaving, "Failed to save the advertisement", async () => {
      const res = await adminSaveAd(link(), image());
      setImage(null);
      if (res.ok) alert(AD_SAVED);
    });

  return { link, setLink, image, setImage, saving, load, save };
}

export type AdSettings = ReturnType<typeof createAdSettings>;
