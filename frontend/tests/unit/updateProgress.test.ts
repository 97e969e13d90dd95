import { describe, expect, it } from "vitest";
import { count, percent, type DownloadCount } from "../../src/components/updateProgress";

describe("update progress", () => {
  it.each([
    [333, 1000, 33],
    [667, 1000, 67],
    [5, 1000, 1], // half a percent rounds up
    [4, 1000, 0],
    [1000, 1000, 100],
    [10, 0, 0],
  ])("%d of %d bytes is %d %%", (received, total, expected) => {
    expect(percent(received, total)).toBe(expected);
  });

  it("counts pieces and takes an unknown size as 0", () => {
    const c: DownloadCount = { received: 0, total: 0 };
    count(c, { event: "Started", data: { contentLength: null } });
    count(c, { event: "Progress", data: { chunkLength: 7 } });
    count(c, { event: "Progress", data: { chunkLength: 5 } });
    count(c, { event: "Finished" });
    expect(c).toEqual({ received: 12, total: 0 });
  });
});
