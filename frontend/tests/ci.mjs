// The page's whole check: build, unit tests, browser tests; ends with one
// plain line "N passed, N failed" over all of them.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const CHROMIUM = process.env.VANTORINE_CHROMIUM ?? "/usr/bin/chromium";
const here = new URL("..", import.meta.url).pathname;
const out = mkdtempSync(join(tmpdir(), "vt-page-tests-"));

function run(cmd, args, env = {}) {
  const r = spawnSync(cmd, args, { cwd: here, stdio: "inherit", env: { ...process.env, ...env } });
  return r.status ?? 1;
}

function ensureChromium() {
  if (existsSync(CHROMIUM)) return true;
  console.log(`${CHROMIUM} is missing; installing Debian's chromium`);
  const sudo = process.getuid?.() === 0 ? [] : ["sudo"];
  const apt = (...args) => run(sudo[0] ?? "apt-get", [...(sudo.length ? ["apt-get"] : []), ...args]);
  if (apt("install", "-y", "chromium") !== 0) {
    apt("update");
    apt("install", "-y", "chromium");
  }
  return existsSync(CHROMIUM);
}

function vitest(name, config) {
  const report = join(out, `${name}.json`);
  const args = ["vitest", "run", "--reporter=default", "--reporter=json", `--outputFile.json=${report}`];
  if (config) args.push("--config", config);
  const status = run("npx", args);
  let passed = 0;
  let failed = 0;
  try {
    const json = JSON.parse(readFileSync(report, "utf8"));
    passed = json.numPassedTests;
    failed = json.numFailedTests;
    // A file that failed to load counts as a failure of its own.
    failed += json.testResults.filter((f) => f.status === "failed" && f.assertionResults.length === 0).length;
  } catch {
    failed += 1;
  }
  if (status !== 0 && failed === 0) failed = 1;
  return { passed, failed };
}

let passed = 0;
let failed = 0;
// dev.sh builds the page itself before its native builds read it, and says so:
// a second build here would rewrite the files while they are being embedded.
const prebuilt = process.env.VANTORINE_PAGE_BUILT === "1";
if (!prebuilt && run("npx", ["vite", "build"]) !== 0) {
  failed += 1;
} else {
  const unit = vitest("unit");
  passed += unit.passed;
  failed += unit.failed;
  if (ensureChromium()) {
    const page = vitest("page", "vitest.page.config.ts");
    passed += page.passed;
    failed += page.failed;
  } else {
    console.error("Chromium is not available: browser tests not run");
    failed += 1;
  }
}
rmSync(out, { recursive: true, force: true });
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
