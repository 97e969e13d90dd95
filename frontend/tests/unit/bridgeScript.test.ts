// The shell's injected bridge script, run as a page would run it.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { runInNewContext } from "node:vm";
import { describe, expect, it } from "vitest";

const SOURCE = readFileSync(join(__dirname, "..", "..", "..", "src", "shell", "scripts", "bridge.js"), "utf8")
  .replaceAll("@KEY@", "k")
  .replaceAll("@ORIGIN@", "vantorine://localhost");

interface Bridge {
  channel(onmessage: (m: unknown) => void): number;
  __channel(id: number, wire: unknown): void;
}

function loadBridge(): Bridge {
  const sandbox: Record<string, unknown> = {
    location: { protocol: "vantorine:", host: "localhost" },
    document: { addEventListener() {} },
    webkit: { messageHandlers: { vantorine: { postMessage() {} } } },
    setTimeout,
  };
  sandbox.window = sandbox;
  runInNewContext(SOURCE, sandbox);
  return sandbox.__VANTORINE__ as Bridge;
}

describe("channels of the injected bridge", () => {
  it.each([
    ["in order", [0, 1, 2, 3]],
    ["reversed", [3, 2, 1, 0]],
    ["the end notice first", [3, 0, 2, 1]],
    ["a message given twice", [0, 1, 1, 0, 2, 3]],
  ])("hands messages over in sending order and stops at the end notice: %s", (_name, order) => {
    const bridge = loadBridge();
    const got: unknown[] = [];
    const id = bridge.channel((m) => got.push(m));
    const wire = [
      { index: 0, message: "a" },
      { index: 1, message: "b" },
      { index: 2, message: "c" },
      { index: 3, end: true },
    ];
    for (const i of order) bridge.__channel(id, wire[i]);
    expect(got).toEqual(["a", "b", "c"]);
    // Closed: nothing more reaches the handler.
    bridge.__channel(id, { index: 4, message: "late" });
    expect(got).toEqual(["a", "b", "c"]);
  });

  it("keeps channels apart", () => {
    const bridge = loadBridge();
    const a: unknown[] = [];
    const b: unknown[] = [];
    const ia = bridge.channel((m) => a.push(m));
    const ib = bridge.channel((m) => b.push(m));
    bridge.__channel(ib, { index: 1, message: "b1" });
    bridge.__channel(ia, { index: 0, message: "a0" });
    bridge.__channel(ib, { index: 0, message: "b0" });
    expect(a).toEqual(["a0"]);
    expect(b).toEqual(["b0", "b1"]);
  });
});
