// Tiny static server for the built page on 127.0.0.1, answering like the
// launcher's shell: a path that names no file gets the start page.
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";

const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".json": "application/json",
};

async function fileFor(root: string, urlPath: string): Promise<string> {
  let rel: string;
  try {
    rel = decodeURIComponent(urlPath.split("?")[0]).replace(/\/+$/, "");
  } catch {
    rel = "";
  }
  const full = normalize(join(root, rel));
  if (rel && (full === root || full.startsWith(root + sep))) {
    try {
      if ((await stat(full)).isFile()) return full;
    } catch {
      // not a file: fall through to the start page
    }
  }
  return join(root, "index.html");
}

export async function startStaticServer(root: string) {
  const server = createServer(async (req, res) => {
    try {
      const file = await fileFor(root, req.url ?? "/");
      const body = await readFile(file);
      res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
      res.end(body);
    } catch {
      res.writeHead(500);
      res.end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as { port: number };
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}
