// Helpers of the operator-area browser tests: a session made through the
// page's own origin (so the browser keeps its cookie), a .mrpack built on the
// spot, and the world's request log read as the page's calls.
import { execFileSync } from "node:child_process";
import type { Page } from "playwright-core";
import type { World } from "./world";

export const OPERATOR = { email: "op@hollowfen.test", password: "correct horse", name: "Op" };

/** Registers the operator (or signs in when it exists) from the page. */
export async function operatorSession(page: Page, api: string): Promise<void> {
  const status = await page.evaluate(
    async ({ api, op }) => {
      const post = (path: string, body: unknown) =>
        fetch(api + path, {
          method: "POST",
          credentials: "include",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify(body),
        });
      let res = await post("/api/auth/sign-up/email", op);
      if (!res.ok) res = await post("/api/auth/sign-in/email", { email: op.email, password: op.password });
      return res.status;
    },
    { api, op: OPERATOR },
  );
  if (status !== 200) throw new Error(`operator session: ${status}`);
}

export interface MrpackFile {
  path: string;
  sha1: string;
  optional?: boolean;
}

/** A Modrinth modpack file: its index and one override. */
export function mrpack(name: string, version: string, deps: Record<string, string>, files: MrpackFile[]): Buffer {
  const index = {
    formatVersion: 1,
    game: "minecraft",
    versionId: version,
    name,
    dependencies: deps,
    files: files.map((f) => ({
      path: f.path,
      hashes: { sha1: f.sha1 },
      env: { client: f.optional ? "optional" : "required", server: "required" },
      downloads: [`https://cdn.modrinth.com/data/x/${f.path}`],
      fileSize: 1,
    })),
  };
  const script = [
    "import io, sys, zipfile",
    "b = io.BytesIO()",
    "with zipfile.ZipFile(b, 'w') as z:",
    "    z.writestr('modrinth.index.json', sys.stdin.read())",
    "    z.writestr('overrides/config/server.txt', 'x')",
    "sys.stdout.buffer.write(b.getvalue())",
  ].join("\n");
  return execFileSync("python3", ["-c", script], { input: JSON.stringify(index) });
}

export type Logged = Awaited<ReturnType<World["requests"]>>[number];

/** The page's requests to the server API (preflights left out), as "METHOD path". */
export async function apiCalls(world: World, from = 0): Promise<Logged[]> {
  const log = await world.requests();
  return log.slice(from).filter((r) => r.path.startsWith("/server/") && r.method !== "OPTIONS");
}

export const line = (r: Logged) => `${r.method} ${r.path.replace(/^\/server/, "")}`;

/** Fields of a multipart body in their order, with each field's text. */
export function formFields(r: Logged): { name: string; filename: string | null; text: string }[] {
  const boundary = /boundary=(.+)$/.exec(r.headers["content-type"] ?? "")?.[1];
  if (!boundary) return [];
  return r.body
    .split(`--${boundary}`)
    .slice(1, -1)
    .map((part) => {
      const [head, ...rest] = part.split("\r\n\r\n");
      const text = rest.join("\r\n\r\n").replace(/\r\n$/, "");
      return {
        name: /name="([^"]*)"/.exec(head)?.[1] ?? "",
        filename: /filename="([^"]*)"/.exec(head)?.[1] ?? null,
        text,
      };
    });
}
