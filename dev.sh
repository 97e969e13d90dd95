#!/usr/bin/env bash
# Vantorine development commands.
#   ./dev.sh start   build and start the launcher against the local stand-in world
#   ./dev.sh test    the check, then build and run every test (native and page):
#                    the window tests in build-window/, the others under
#                    AddressSanitizer and UBSan (build-asan/), and each fuzz
#                    target for a short time (build-fuzz/)
#   ./dev.sh test quick   the page's unit tests and the native tests in build/ only
#   ./dev.sh check   formatting (clang-format, Prettier, black), page types,
#                    the page's rules (bridge, palette), lint (shellcheck, flake8)
#   ./dev.sh format  rewrites the files the check reads in the committed format
#   ./dev.sh fuzz [SECONDS]   run every fuzz target for SECONDS each (default 600)
# All install what is missing on a fresh Debian 12 machine and build into build/.
# JOBS=N caps every build and test run at N jobs at once (default: all cores).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD="$ROOT/build"
BUILD_ASAN="$ROOT/build-asan"
BUILD_WINDOW="$ROOT/build-window"
BUILD_FUZZ="$ROOT/build-fuzz"
# GCC's may-be-uninitialized guesses misfire on std::regex once sanitized,
# and this tree builds with warnings as errors; the unsanitized trees still
# report them.
SANITIZE_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -Wno-maybe-uninitialized"
# The test run's trees: -O1, as the sanitizers' own guides advise, at half
# the compile time of -O2; -g1 keeps the file and line of every frame in a
# report. build/ keeps RelWithDebInfo's -O2 -g.
TEST_OPT="-O1 -g1 -DNDEBUG"
# libFuzzer needs clang; the fuzz tree is the only one built with it.
FUZZ_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# Seconds each fuzz target runs within ./dev.sh test.
FUZZ_CI_SECONDS=25
# The stand-in world's port that development builds of the page are made for
# (the demo's, 47800, unless given; the test command picks its own).
WORLD_PORT_GIVEN="${VANTORINE_WORLD_PORT:-}"
VITE_WORLD_BASE_GIVEN="${VITE_WORLD_BASE-unset}"
# Below the kernel's ephemeral ports, so no connection of the tests' own can hold it.
TEST_WORLD_PORT=31800
JOBS="${JOBS:-$(nproc)}"
case "$JOBS" in '' | *[!0-9]* | 0) echo "JOBS must be a number of jobs, not '$JOBS'" >&2; exit 2 ;; esac
# npm's notice of a newer npm is not the project's to act on.
export npm_config_update_notifier=false

use_world_port() {
  WORLD_PORT="$1"
  export VANTORINE_WORLD_PORT="$WORLD_PORT"
  # Development builds of the page find every outside service in the world.
  if [ "$VITE_WORLD_BASE_GIVEN" = unset ]; then
    export VITE_WORLD_BASE="http://127.0.0.1:$WORLD_PORT"
  else
    export VITE_WORLD_BASE="$VITE_WORLD_BASE_GIVEN"
  fi
}
use_world_port "${WORLD_PORT_GIVEN:-47800}"

# A loopback port nothing listens on: the given one if free, else any free one.
free_port() {
  python3 "$ROOT/tests/tools/free_port.py" "$1"
}

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3 ccache
  clang libclang-rt-14-dev clang-format-14 shellcheck black flake8
  libgtest-dev libgmock-dev
  libcurl4-openssl-dev ca-certificates nlohmann-json3-dev libsodium-dev libasio-dev
  libbrotli-dev zlib1g-dev libbz2-dev liblzma-dev libzstd-dev zstd
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxtst-dev fonts-dejavu-core fonts-noto-color-emoji
  xvfb xauth dbus-x11 at-spi2-core openbox
  openjdk-17-jdk-headless
  nodejs npm chromium ffmpeg
  gstreamer1.0-libav
)

# The formatter version the committed settings are tuned for.
CLANG_FORMAT=clang-format-14
# One compiler cache for every tree and every clone of this repository.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"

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

ensure_node_modules() {
  cd "$ROOT/frontend"
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    log "npm ci"
    npm ci --no-audit --no-fund --loglevel=error >/dev/null
  fi
  cd "$ROOT"
}

ensure_frontend() {
  [ -f "$ROOT/frontend/package.json" ] || return 0
  ensure_node_modules
  cd "$ROOT/frontend"
  log "building the page"
  npm run --silent build >/dev/null
  # The window tests read the port this page was made for (when run by hand too).
  mkdir -p "$BUILD"
  echo "$WORLD_PORT" >"$BUILD/page-world-port"
  cd "$ROOT"
}

# The compiler launcher options: ccache when present.
ccache_options() {
  if command -v ccache >/dev/null; then
    echo "-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  fi
}

# configure_tree [--again] DIR [CMAKE-ARGS...]: a CMake tree of its own,
# configured when new (or --again); ccache when present.
configure_tree() {
  local again=0
  [ "$1" != --again ] || { again=1; shift; }
  local dir="$1"
  shift
  if [ "$again" -eq 0 ] && [ -f "$dir/build.ninja" ]; then return 0; fi
  # shellcheck disable=SC2046 # the launcher options are words of their own
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(ccache_options) "$@" >/dev/null
}

# Ninja's "[n/N] step" lines, read on stdin, as one status line: rewritten in
# place on a terminal; elsewhere (CI) a plain line at each tenth of the steps
# and at least once a minute, so a log stays short and still shows life.
build_progress() {
  local dir="$1" line n total last_total=0 shown_tenth=-1 shown_at="$SECONDS" tty=0 width=80
  if [ -t 2 ]; then
    tty=1
    width="$(tput cols 2>/dev/null || echo 80)"
  fi
  while IFS= read -r line; do
    [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\]\ (.*)$ ]] || continue
    n="${BASH_REMATCH[1]}" total="${BASH_REMATCH[2]}"
    [ "$total" -gt 0 ] || continue
    # A build that configures again starts a new count.
    [ "$total" -eq "$last_total" ] || shown_tenth=-1 last_total="$total"
    if [ "$tty" -eq 1 ]; then
      line="[dev] $(basename "$dir") [$n/$total] ${BASH_REMATCH[3]}"
      printf '\r\033[K%s' "${line:0:width-1}" >&2
    elif [ $((n * 10 / total)) -ne "$shown_tenth" ] || [ $((SECONDS - shown_at)) -ge 60 ] || [ "$n" -eq "$total" ]; then
      shown_tenth=$((n * 10 / total)) shown_at="$SECONDS"
      log "$(basename "$dir"): $n/$total steps"
    fi
  done
  [ "$tty" -eq 0 ] || printf '\r\033[K' >&2
}

# build_tree DIR [TARGET...]: every target when none is given. Progress on one
# line, then what else the build said (warnings, errors; not CMake's "-- " notes);
# the whole output is in DIR/build-output.log. The build's own status decides.
build_tree() {
  local dir="$1" status=0 targets=()
  shift
  [ "$#" -eq 0 ] || targets=(--target "$@")
  NINJA_STATUS="[%f/%t] " cmake --build "$dir" "${targets[@]}" -- -j"$JOBS" 2>&1 |
    tee "$dir/build-output.log" | build_progress "$dir" || status=$?
  grep -vE '^(\[[0-9]+/[0-9]+\] |-- )' "$dir/build-output.log" || true
  [ "$status" -eq 0 ] || log "the build in $dir failed (exit $status)"
  return "$status"
}

# build_native [CMAKE-OPTION...] [-- TARGET...]: build/, configured again
# with the options given; without targets everything is built.
build_native() {
  local options=()
  while [ "$#" -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ "$#" -eq 0 ] || shift
  log "native build in $BUILD"
  if [ "${#options[@]}" -gt 0 ]; then
    configure_tree --again "$BUILD" "${options[@]}" || return 1
  else
    configure_tree "$BUILD" || return 1
  fi
  build_tree "$BUILD" "$@"
}

# with_display COMMAND...: runs it on the caller's display, else on a virtual one.
with_display() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  else
    "$@"
  fi
}

# The native tests under AddressSanitizer and UBSan. The tests that open real
# windows (shell and screens) are left out: they run in build-window/ only.
# Libraries and test programs are compiled a few files at a time, so the heavy
# headers are read once per batch.
build_sanitized() {
  log "sanitizer build in $BUILD_ASAN"
  configure_tree "$BUILD_ASAN" -DVT_WERROR=ON -DVT_UNITY=ON \
    -DCMAKE_C_FLAGS="$SANITIZE_FLAGS" -DCMAKE_CXX_FLAGS="$SANITIZE_FLAGS" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$TEST_OPT" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$TEST_OPT" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" || return 1
  # Only what this run starts: the window tests' programs and the launcher are
  # not built here (a test program brings the programs it runs).
  local targets=() dir area
  for dir in "$ROOT"/tests/*/; do
    area="$(basename "$dir")"
    case "$area" in shell | screens) continue ;; esac
    if find "$dir" -name '*_test.cpp' | grep -q .; then targets+=("tests_$area"); fi
  done
  build_tree "$BUILD_ASAN" "${targets[@]}"
}

# Every other native test, stopping at the first report.
run_sanitized_tests() {
  local out="$BUILD_ASAN/sanitized-tests.log" status=0
  ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    LSAN_OPTIONS="suppressions=$ROOT/config/lsan.supp:print_suppressions=0" \
    ctest --test-dir "$BUILD_ASAN" --output-on-failure -j"$JOBS" --timeout 900 \
    -LE '^(shell|screens)$' -E '^tests_(shell|screens)_NOT_BUILT$' >"$out" 2>&1 || status=$?
  # Only the failures and the count; the whole run is in the log.
  grep -E '\*\*\*(Failed|Exception|Timeout|Not Run)' "$out" || true
  log "sanitizer tests: $(grep -E '^[0-9]+% tests passed' "$out" | tail -1 || echo 'no summary') (log: $out)"
  return "$status"
}

# The launcher and the tests that open real windows, unsanitized: slowed by
# the sanitizers, the launcher draws late enough for the main page's idle
# timer to change what these tests look at. Batched like the sanitizer tree;
# build/ stays the one built file by file.
build_windowed() {
  log "window tests' build in $BUILD_WINDOW"
  configure_tree "$BUILD_WINDOW" -DVT_WERROR=ON -DVT_UNITY=ON \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$TEST_OPT" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$TEST_OPT" || return 1
  build_tree "$BUILD_WINDOW" vantorine tests_shell tests_screens
}

build_fuzzers() {
  log "fuzz build in $BUILD_FUZZ"
  configure_tree "$BUILD_FUZZ" -DVT_FUZZ=ON -DVT_UNITY=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$FUZZ_FLAGS" -DCMAKE_CXX_FLAGS="$FUZZ_FLAGS" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$TEST_OPT" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$TEST_OPT" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" || return 1
  build_tree "$BUILD_FUZZ" fuzzers
}

# run_batch SECONDS NAME...: these fuzz targets at once, for SECONDS each;
# fails when one of them found a fault.
run_batch() {
  local seconds="$1" status=0 pids=() n i
  shift
  local names=("$@")
  for n in "${names[@]}"; do
    mkdir -p "$BUILD_FUZZ/corpus/$n" "$BUILD_FUZZ/crashes/$n"
    ASAN_OPTIONS="halt_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
      "$BUILD_FUZZ/tests/fuzz/fuzz_$n" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -artifact_prefix="$BUILD_FUZZ/crashes/$n/" "$BUILD_FUZZ/corpus/$n" "$ROOT/tests/fuzz/corpus/$n" \
      >"$BUILD_FUZZ/fuzz-$n.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!names[@]}"; do
    n="${names[$i]}"
    if wait "${pids[$i]}"; then
      log "fuzz $n: $(grep -oE '^Done [0-9]+ runs' "$BUILD_FUZZ/fuzz-$n.log" | tail -1), no fault"
    else
      status=1
      grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|artifact_prefix|Test unit written)' \
        "$BUILD_FUZZ/fuzz-$n.log" | head -20 || true
      log "fuzz $n FAILED (log: $BUILD_FUZZ/fuzz-$n.log)"
    fi
  done
  return "$status"
}

# Every fuzz target, already built, for SECONDS, JOBS at once. New inputs go
# to build-fuzz/corpus/, a crashing input to build-fuzz/crashes/.
run_fuzzers() {
  local seconds="$1" status=0 batch=() src
  for src in "$ROOT"/tests/fuzz/*_fuzz.cpp; do
    src="$(basename "$src")"
    batch+=("${src%_fuzz.cpp}")
    if [ "${#batch[@]}" -ge "$JOBS" ]; then
      run_batch "$seconds" "${batch[@]}" || status=1
      batch=()
    fi
  done
  [ "${#batch[@]}" -eq 0 ] || run_batch "$seconds" "${batch[@]}" || status=1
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
  # No line (a port taken, say) leaves it empty, for the message below.
  WORLD_URL="$(grep -m1 '^WORLD_URL=' "$out" | cut -d= -f2- || true)"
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
  local fixtures="$BUILD/demo-game/fixtures" state
  if ! state="$(python3 "$ROOT/tests/tools/launch_e2e/game/tiny_game.py" "$fixtures")"; then
    log "the stand-in game could not be built; the play button will fail at the game's start"
    return 0
  fi
  python3 "$ROOT/tests/tools/serve_demo_game.py" "$WORLD_URL" "$fixtures" "$state"
}

cmd_start() {
  ensure_packages
  ensure_frontend
  # Only the program started (and the tools its build needs), no tests.
  build_native -- vantorine
  start_world
  trap 'kill "$WORLD_PID" 2>/dev/null || true' EXIT
  serve_demo_game
  "$BUILD/vantorine"
}

# The files the check and the formatter read.
native_sources() {
  find "$ROOT/src" "$ROOT/tests" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0
}

# The shell's injected scripts and stand-in page, in the page's Prettier format.
shell_page_files() {
  printf '%s\0' "$ROOT/src/shell/scripts" "$ROOT/src/shell/placeholder"
}

# The tests' Python: the stand-in world, the corpus writer, the tools.
python_sources() {
  find "$ROOT" -type d \( -name node_modules -o -name '.git' -o -name 'build*' \) -prune -o \
    -type f -name '*.py' -print0
}

shell_scripts() {
  # dev.sh itself is found below.
  printf '%s\0' "$ROOT/.ci/run"
  find "$ROOT" \( -name node_modules -o -name '.git' -o -name 'build*' \) -prune -o \
    -type f -name '*.sh' -print0
}

# Every finding of the formatters, the page's type check and rules, and the
# linters (shellcheck, flake8); every step runs, and the check fails when one
# found something.
cmd_check() {
  local status=0
  log "clang-format"
  native_sources | xargs -0 -n 50 "$CLANG_FORMAT" --dry-run -Werror --style=file || status=1
  if [ -f "$ROOT/frontend/package.json" ]; then
    ensure_node_modules
    cd "$ROOT/frontend"
    log "prettier"
    npx --no-install prettier --check --log-level warn . || status=1
    # Outside frontend/, so the page's settings are named.
    shell_page_files | xargs -0 npx --no-install prettier --check --log-level warn --config .prettierrc.json ||
      status=1
    log "tsc"
    npx --no-install tsc --noEmit || status=1
    # The page's own rules: only src/api/ reaches the bridge, every colour comes from the palette.
    log "page rules"
    npx --no-install vitest run --reporter=dot tests/unit/bridgeImports.test.ts tests/unit/palette.test.ts || status=1
    cd "$ROOT"
  fi
  log "shellcheck"
  shell_scripts | xargs -0 shellcheck || status=1
  log "black"
  # The diff of a file black would change, and nothing for the others.
  python_sources | xargs -0 -r black --config "$ROOT/pyproject.toml" --check --diff --quiet || status=1
  log "flake8"
  python_sources | xargs -0 -r flake8 --config "$ROOT/.flake8" || status=1
  if [ "$status" -eq 0 ]; then log "check: no findings"; else log "check FAILED"; fi
  return "$status"
}

cmd_format() {
  native_sources | xargs -0 -n 50 "$CLANG_FORMAT" -i --style=file
  if [ -f "$ROOT/frontend/package.json" ]; then
    ensure_node_modules
    cd "$ROOT/frontend"
    npx --no-install prettier --write --log-level warn .
    shell_page_files | xargs -0 npx --no-install prettier --write --log-level warn --config .prettierrc.json
    cd "$ROOT"
  fi
  python_sources | xargs -0 -r black --config "$ROOT/pyproject.toml" --quiet
}

# The inner loop: the page's unit tests and the native tests of build/,
# without the sanitizer tree, the fuzz targets or the page's browser tests.
cmd_quick() {
  ensure_packages
  if [ -z "$WORLD_PORT_GIVEN" ]; then
    use_world_port "$(free_port "$TEST_WORLD_PORT")"
  fi
  local status=0
  if [ -f "$ROOT/frontend/package.json" ]; then
    ensure_frontend
    cd "$ROOT/frontend"
    npx --no-install vitest run || status=1
    cd "$ROOT"
  fi
  build_native -DVT_WERROR=ON || return 1
  with_display ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS" --timeout 600 || status=1
  return "$status"
}

# The three native trees of the test run: the launcher and window tests, the
# sanitizer tree and the fuzz targets.
build_test_trees() {
  build_windowed || return 1
  build_sanitized || return 1
  build_fuzzers
}

cmd_test() {
  ensure_packages
  # A finding of the check fails the run before anything is built.
  cmd_check || return 1
  # The page and window tests need the world's port to themselves: a demo
  # or a service of the machine's own on it would fail every one of them.
  if [ -z "$WORLD_PORT_GIVEN" ]; then
    use_world_port "$(free_port "$TEST_WORLD_PORT")"
    log "stand-in world port for the tests: $WORLD_PORT"
  fi
  local status=0 page_line="" page_log="$BUILD/page-tests.log" page_pid=""
  if [ -f "$ROOT/frontend/package.json" ]; then
    ensure_frontend
    # The window tests read the port the page was made for from their tree.
    mkdir -p "$BUILD_WINDOW"
    cp "$BUILD/page-world-port" "$BUILD_WINDOW/page-world-port"
    # The browser tests spend most of their time waiting on the page's
    # timers, so the native trees build meanwhile, below them in priority.
    log "page tests (log: $page_log)"
    (cd "$ROOT/frontend" && VANTORINE_PAGE_BUILT=1 npm run --silent test:ci >"$page_log" 2>&1) &
    page_pid=$!
  fi
  # The tests that need no window run once, in the sanitizer tree;
  # build-window/ builds only the launcher and the window tests. Warnings fail both.
  local built=0
  (renice -n 10 "$BASHPID" >/dev/null && build_test_trees) || built=1
  if [ -n "$page_pid" ]; then
    wait "$page_pid" || status=1
    cat "$page_log"
    page_line="$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$page_log" | tail -1 || true)"
    [ -n "$page_line" ] || { status=1; page_line="0 passed, 1 failed"; }
  fi
  [ "$built" -eq 0 ] || return 1
  # Sanitizer and fuzz runs first, so the main ctest's summary still closes the run.
  if ! run_sanitized_tests; then status=1; fi
  if ! run_fuzzers "$FUZZ_CI_SECONDS"; then status=1; fi
  # The page's line again, so both summaries close the run; ctest's is last.
  [ -z "$page_line" ] || echo "page: $page_line"
  if ! with_display ctest --test-dir "$BUILD_WINDOW" --output-on-failure -j"$JOBS" --timeout 600 \
    -L '^(shell|screens)$'; then status=1; fi
  return "$status"
}

cmd_fuzz() {
  case "$1" in '' | *[!0-9]*) echo "usage: $0 fuzz [SECONDS]" >&2; exit 2 ;; esac
  ensure_packages
  build_fuzzers || exit 1
  run_fuzzers "$1"
}

usage() { echo "usage: $0 start|test [quick]|check|format|fuzz [SECONDS]" >&2; exit 2; }

case "${1:-}" in
  start) cmd_start ;;
  test)
    case "${2:-}" in
      '') cmd_test ;;
      quick) cmd_quick ;;
      *) usage ;;
    esac ;;
  check) ensure_packages; cmd_check ;;
  format) ensure_packages; cmd_format ;;
  fuzz) cmd_fuzz "${2:-600}" ;;
  *) usage ;;
esac
