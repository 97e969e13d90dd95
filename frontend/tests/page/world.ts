// The stand-in world (tests/world/world.py) for browser tests: it plays every
// outside service on the fixed port development builds of the page are made
// for. One at a time: page test files run one after another.
import { spawn, type ChildProcess } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const WORLD_PY = join(here, "..", "..", "..", "tests", "world", "world.py");

export const WORLD_PORT = Number(process.env.VANTORINE_WORLD_PORT ?? "47800");
export const WORLD_ORIGIN = `http://127.0.0.1:${WORLD_PORT}`;

export interface WorldRequest {
  method: string;
  path: string;
  query: Record<string, string[]>;
  headers: Record<string, string>;
  body: string;
}

export interface World {
  url: string;
  /** Forgets scripts, state and the request log. */
  reset(): Promise<void>;
  /** One scripted fault or several (see tests/world/README.md). */
  script(faults: object | object[]): Promise<void>;
  /** Merges values into the services' shared state; answers the whole state. */
  setState(values: object): Promise<unknown>;
  /** Every request seen since the last reset, oldest first. */
  requests(): Promise<WorldRequest[]>;
  stop(): Promise<void>;
}

async function control(path: string, body?: object): Promise<unknown> {
  const r = await fetch(WORLD_ORIGIN + path, {
    method: body === undefined ? "GET" : "POST",
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!r.ok) throw new Error(`world control ${path}: HTTP ${r.status}`);
  return r.json();
}

export async function startWorld(): Promise<World> {
  const child: ChildProcess = spawn("python3", [WORLD_PY, "--port", String(WORLD_PORT), "--exit-with-parent"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise<string>((resolve, reject) => {
    let seen = "";
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`the stand-in world ended (${code}); is port ${WORLD_PORT} taken?`)));
    child.stdout!.on("data", (chunk: Buffer) => {
      seen += chunk.toString();
      const line = /^WORLD_URL=(\S+)/m.exec(seen);
      if (line) resolve(line[1]);
    });
  });
  child.removeAllListeners("exit");
  return {
    url,
    reset: async () => void (await control("/_control/reset", {})),
    script: async (faults) => void (await control("/_control/script", faults)),
    setState: (values) => control("/_control/state", values),
    requests: async () => (await control("/_control/log")) as WorldRequest[],
    stop: () =>
      new Promise<void>((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once("exit", () => resolve());
        child.kill("SIGTERM");
      }),
  };
}
