import { describe, expect, it } from "vitest";
import { crashReportOptions } from "../../src/core/sentry";

describe("crash-report options", () => {
  it("are off without a DSN", () => {
    expect(crashReportOptions("")).toBeNull();
  });

  it("name the page's release and the production environment, keeping every trace", () => {
    const dsn = "https://0123456789abcdef0123456789abcdef@reports.example/1";
    expect(crashReportOptions(dsn)).toEqual({
      dsn,
      environment: "production",
      release: "vantorine@0.1.7",
      tracesSampleRate: 1,
    });
  });
});
