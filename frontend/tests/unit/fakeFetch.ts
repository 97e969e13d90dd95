// A scripted fetch for the page's modules: each request goes to the
// handler, which answers now or later; the log keeps every address and how
// many requests were open at once.
import { vi } from "vitest";

export interface FetchLog {
  urls: string[];
  open: number;
  maxOpen: number;
}

export type Handler = (url: string) => Response | Promise<Response>;

export function installFetch(handler: Handler): FetchLog {
  const log: FetchLog = { urls: [], open: 0, maxOpen: 0 };
  vi.stubGlobal("fetch", async (input: string | URL) => {
    const url = String(input);
    log.urls.push(url);
    log.open++;
    log.maxOpen = Math.max(log.maxOpen, log.open);
    try {
      return await handler(url);
    } finally {
      log.open--;
    }
  });
  return log;
}

export const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

/** A promise the test settles by hand. */
export function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Lets every queued promise callback run. */
export async function settle(rounds = 20) {
  for (let i = 0; i < rounds; i++) await new Promise((r) => setTimeout(r, 0));
}
