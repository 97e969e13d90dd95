#!/usr/bin/env bash
# Vantorine development commands.
#   ./dev.sh start   build and start the launcher against the local stand-in world
#   ./dev.sh test    build and run every test (native and page)
# Both install what is missing on a fresh Debian 12 machine and build into build/.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD="$ROOT/build"
# The stand-in world's port that development builds of the page are made for
# (the demo and the page and window tests all use it).
WORLD_PORT="${VANTORINE_WORLD_PORT:-47800}"
export VANTORINE_WORLD_PORT="$WORLD_PORT"
# Development builds of the page find every outside service in the world.
export VITE_WORLD_BASE="${VITE_WORLD_BASE-http://127.0.0.1:$WORLD_PORT}"

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  libgtest-dev libgmock-dev
  libcurl4-openssl-dev ca-certificates nlohmann-json3-dev libsodium-dev libasio-dev
  libbrotli-dev zlib1g-dev libbz2-dev liblzma-dev libzstd-dev zstd
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev fonts-dejavu-core
  xvfb xauth dbus-x11 at-spi2-core
  openjdk-17-jdk-headless
  nodejs npm chromium ffmpeg
)

log() { printf '[dev] %s\n' "$*" >&2; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
  local missing=()
  for p in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  # Debian's nodejs may be replaced by a newer one that bundles npm.
  if command -v node >/dev/null && command -v npm >/dev/null; then
    local kept=()
    for p in "${missing[@]}"; do [ "$p" = nodejs ] || [ "$p" = npm ] || kept+=("$p"); done
    missing=("${kept[@]}")
  fi
  if [ "${#missing[@]}" -gt 0 ]; then
    log "installing: ${missing[*]}"
    as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

ensure_frontend() {
  [ -f "$ROOT/frontend/package.json" ] || return 0
  cd "$ROOT/frontend"
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    log "npm ci"
    npm ci --no-audit --no-fund --loglevel=error >/dev/null
  fi
  log "building the page"
  npm run --silent build >/dev/null
  cd "$ROOT"
}

# build_native [CMAKE-OPTION...]: options given are applied to the build folder.
build_native() {
  if [ ! -f "$BUILD/build.ninja" ] || [ "$#" -gt 0 ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  fi
  # The build's own status decides, not the filter's.
  local status=0
  cmake --build "$BUILD" -- -j"$(nproc)" >"$BUILD/build-output.log" 2>&1 || status=$?
  grep -vE '^\[[0-9]+/[0-9]+\] ' "$BUILD/build-output.log" || true
  [ "$status" -eq 0 ] || log "the native build failed (exit $status)"
  return "$status"
}

start_world() {
  # The stand-in world plays every outside service on 127.0.0.1.
  local out="$BUILD/demo-world.log"
  python3 "$ROOT/tests/world/world.py" --port "$WORLD_PORT" >"$out" 2>&1 &
  WORLD_PID=$!
  for _ in $(seq 1 100); do
    grep -q '^WORLD_URL=' "$out" 2>/dev/null && break
    sleep 0.1
  done
  WORLD_URL="$(grep -m1 '^WORLD_URL=' "$out" | cut -d= -f2-)"
  [ -n "$WORLD_URL" ] || { log "the stand-in world did not start (see $out)"; exit 1; }
  local name prefix
  while IFS='=' read -r name prefix; do
    export "VANTORINE_${name}_URL=$WORLD_URL$prefix"
  done < <(python3 "$ROOT/tests/world/world.py" --service-map)
  log "stand-in world at $WORLD_URL"
}

serve_demo_game() {
  # The world's client jar becomes the tiny stand-in game, so the play
  # button starts something that runs (about 20 s) on this machine's Java.
  local dir="$BUILD/demo-game"
  mkdir -p "$dir/classes" "$dir/fixtures"
  if ! javac -d "$dir/classes" "$ROOT/tests/tools/launch_e2e/game/TinyGame.java" ||
     ! jar cf "$dir/fixtures/tinygame.jar" -C "$dir/classes" .; then
    log "the stand-in game could not be built; the play button will fail at the game's start"
    return 0
  fi
  python3 - "$WORLD_URL" "$dir/fixtures" <<'PY'
import json, os, sys, urllib.request
url, fixtures = sys.argv[1], sys.argv[2]
def post(path, body):
    urllib.request.urlopen(urllib.request.Request(url + path, json.dumps(body).encode(), method="POST")).read()
post("/_control/fixtures", {"dir": fixtures})
size = os.path.getsize(os.path.join(fixtures, "tinygame.jar"))
post("/_control/state", {"fabric_main_class": "TinyGame", "mojang_version_overrides": {"1.20.1": {
    "downloads": {"client": {"url": "{base}/static/tinygame.jar", "size": size}}}}})
PY
}

cmd_start() {
  ensure_packages
  ensure_frontend
  build_native
  start_world
  trap 'kill "$WORLD_PID" 2>/dev/null || true' EXIT
  serve_demo_game
  "$BUILD/vantorine"
}

cmd_test() {
  ensure_packages
  local status=0 page_line=""
  if [ -f "$ROOT/frontend/package.json" ]; then
    ensure_frontend
    cd "$ROOT/frontend"
    local page_log="$BUILD/page-tests.log"
    mkdir -p "$BUILD"
    if ! npm run --silent test:ci 2>&1 | tee "$page_log"; then status=1; fi
    page_line="$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$page_log" | tail -1 || true)"
    [ -n "$page_line" ] || { status=1; page_line="0 passed, 1 failed"; }
    cd "$ROOT"
  fi
  # Warnings fail the test build.
  build_native -DVT_WERROR=ON
  # The page's line again, so both summaries close the run; ctest's is last.
  [ -z "$page_line" ] || echo "page: $page_line"
  local runner=()
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    runner=(xvfb-run -a -s "-screen 0 1920x1080x24")
  fi
  if ! "${runner[@]}" ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" --timeout 600; then status=1; fi
  return "$status"
}

case "${1:-}" in
  start) cmd_start ;;
  test) cmd_test ;;
  *) echo "usage: $0 start|test" >&2; exit 2 ;;
esac
