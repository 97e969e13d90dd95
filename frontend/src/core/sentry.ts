// The page's crash-report client. Started before anything is shown; with an
// empty DSN nothing is started and nothing is sent.

import * as Sentry from "@sentry/browser";
import { SENTRY_DSN } from "../config";

/** The page's own release tag (the native side reports the program's version). */
export const PAGE_RELEASE = "vantorine@0.1.7";

export function crashReportOptions(dsn: string): Sentry.BrowserOptions | null {
  if (!dsn) return null;
  return {
    dsn,
    environment: "production",
    release: PAGE_RELEASE,
    tracesSampleRate: 1,
  };
}

export function startCrashReports(dsn: string = SENTRY_DSN): boolean {
  const options = crashReportOptions(dsn);
  if (!options) return false;
  Sentry.init(options);
  return true;
}
