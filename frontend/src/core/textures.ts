// Addresses of skin and cape textures as the page loads them.
import { IMAGE_PROXY_URL, TEXTURE_HOST } from "../config";

/**
 * A texture on Minecraft's texture host goes through the image proxy: its
 * root path with `url` set to the address less its scheme, as it is; any
 * other address is used unchanged; empty stays empty.
 */
export function textureImageUrl(url: string | null | undefined, proxy = IMAGE_PROXY_URL, host = TEXTURE_HOST): string {
  if (!url) return "";
  if (!url.includes(host)) return url;
  return `${proxy}/?url=${url.replace(/^https?:\/\//, "")}`;
}

/** The text after the last "/" (empty for an empty address). */
export function fileNameOf(url: string | null | undefined): string {
  if (!url) return "";
  return url.slice(url.lastIndexOf("/") + 1);
}
