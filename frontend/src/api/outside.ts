// What the main page asks of outside services: the player count and the
// advertisement's link. Every request has a time-out, so a service that
// never answers holds nothing of the page back.
import { isWebAddress } from "./opener";

export const OUTSIDE_TIMEOUT_MS = 5000;

export interface PlayerCount {
  online: number;
  maxPlayers: number;
}

/** A fetch given up after `ms`, also when the page is left before (signal). */
export async function fetchWithTimeout(url: string, ms: number, signal?: AbortSignal): Promise<Response> {
  const controller = new AbortController();
  const onAbort = () => controller.abort();
  signal?.addEventListener("abort", onAbort);
  const timer = setTimeout(() => controller.abort(new Error(`No answer from ${url} within ${ms} ms`)), ms);
  try {
    return await fetch(url, { method: "GET", credentials: "omit", signal: controller.signal });
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener("abort", onAbort);
  }
}

/** The status service's answer: an offline server counts 0 of 0. Throws when unreadable. */
export function readPlayerCount(answer: unknown): PlayerCount {
  const a = answer as { online?: unknown; players?: { online?: unknown; max?: unknown } };
  if (a.online !== true) return { online: 0, maxPlayers: 0 };
  const online = a.players!.online;
  const max = a.players!.max;
  if (typeof online !== "number" || typeof max !== "number")
    throw new TypeError("players.online and players.max must be numbers");
  return { online, maxPlayers: max };
}

export function playerCountUrl(statusBase: string, serverAddress: string): string {
  return `${statusBase}/3/${serverAddress}`;
}

export async function fetchPlayerCount(url: string, signal?: AbortSignal, ms = OUTSIDE_TIMEOUT_MS): Promise<PlayerCount> {
  const res = await fetchWithTimeout(url, ms, signal);
  return readPlayerCount(await res.json());
}

/**
 * The banner's link: the body of a 2xx answer, when it is an http or https
 * address; anything else gives null and nothing is opened.
 */
export async function fetchAdLink(url: string, signal?: AbortSignal, ms = OUTSIDE_TIMEOUT_MS): Promise<string | null> {
  const res = await fetchWithTimeout(url, ms, signal);
  if (!res.ok) return null;
  const text = (await res.text()).trim();
  return isWebAddress(text) ? text : null;
}
