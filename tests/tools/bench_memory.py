#!/usr/bin/env python3
"""Memory benchmark: the launcher beside the least GTK 3 + WebKitGTK 4.1 program.

In one run, on an Xvfb of its own and against the stand-in world, it starts in
turn (never both at once, so they share no pages) a bare web view showing one
picture (tests/tools/bench_memory/bare_view.c, built here into
BUILD/bench-memory/) and the real launcher (BUILD/vantorine) with a fresh data
folder whose first-run wizard is marked done (the page's flag is put in the
web view's local storage beforehand). SETTLE seconds after each start it sums
the proportional set size (PSS, /proc/PID/smaps_rollup) over the program's
whole process tree (the UI process, WebKit's web and network processes, ...),
then ends the tree. It prints every run, the medians and their ratio, and
saves the screen of each one's last run in BUILD/test-artifacts/. It also
prints the anonymous and shared-memory part of the PSS, which other programs
cannot change, and says when a reading was taken before the window drew or
while other WebKit programs shared (and so lowered) the libraries' PSS.

    tests/tools/bench_memory.py [--runs 5] [--settle 10] [--detail]
                                [--launcher PROGRAM] [--launcher-env NAME=VALUE ...]

Needs a built launcher and page (./dev.sh start or test builds both); the
world's port is the one the page was built for (BUILD/page-world-port).
Meant for a quiet machine: it is a measurement, not a test.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
WINDOW = (1375, 775)  # the launcher's main window


def log(text):
    print(f"[bench] {text}", file=sys.stderr, flush=True)


def build_bare(build):
    out = build / "bench-memory" / "bare_view"
    src = ROOT / "tests/tools/bench_memory/bare_view.c"
    if out.exists() and out.stat().st_mtime >= src.stat().st_mtime:
        return out
    out.parent.mkdir(parents=True, exist_ok=True)
    flags = subprocess.run(
        ["pkg-config", "--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"], check=True, capture_output=True, text=True
    ).stdout.split()
    subprocess.run(["cc", "-O2", "-Wall", "-o", str(out), str(src), *flags], check=True)
    return out


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
        pass_fds=(write_end,),
        stderr=subprocess.DEVNULL,
    )
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def start_world(port, folder):
    out = open(folder / "world.log", "w+")
    world = subprocess.Popen(
        [sys.executable, str(ROOT / "tests/world/world.py"), "--port", str(port), "--exit-with-parent"],
        stdout=out,
        stderr=subprocess.STDOUT,
    )
    for _ in range(200):
        out.seek(0)
        for line in out:
            if line.startswith("WORLD_URL="):
                return world, line.split("=", 1)[1].strip()
        if world.poll() is not None:
            break
        time.sleep(0.1)
    raise SystemExit(f"the stand-in world did not start on port {port} (see {out.name})")


def world_env(url):
    names = subprocess.run(
        [sys.executable, str(ROOT / "tests/world/world.py"), "--service-map"],
        check=True,
        capture_output=True,
        text=True,
    ).stdout.split()
    return {f"VANTORINE_{n.split('=')[0]}_URL": url + n.split("=", 1)[1] for n in names}


def fresh_home(parent, env):
    home = Path(tempfile.mkdtemp(prefix="home-", dir=parent))
    for sub in ("data", "config", "cache", "run"):
        (home / sub).mkdir(mode=0o700)
    return home, dict(
        env,
        HOME=str(home),
        XDG_DATA_HOME=str(home / "data"),
        XDG_CONFIG_HOME=str(home / "config"),
        XDG_CACHE_HOME=str(home / "cache"),
        XDG_RUNTIME_DIR=str(home / "run"),
    )


def children_map():
    kids = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        # The name in parentheses may hold spaces; the parent id follows it.
        ppid = int(stat.rsplit(")", 1)[1].split()[1])
        kids.setdefault(ppid, []).append(int(entry))
    return kids


def tree(pid):
    kids, out, todo = children_map(), [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(kids.get(p, []))
    return out


def rollup_kib(pid):
    """Pss and its anonymous + shared-memory part (not library code) in KiB."""
    fields = {}
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()[1:]:
            name, value = line.split(":", 1)
            fields[name] = int(value.split()[0])
    except (OSError, ValueError):
        pass
    return fields.get("Pss", 0), fields.get("Pss_Anon", 0) + fields.get("Pss_Shmem", 0)


def other_webkit_processes(mine):
    """Processes outside `mine` that map WebKit: they take a share of its pages' PSS."""
    count = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in mine:
            continue
        try:
            if "libwebkit2gtk" in Path(f"/proc/{entry}/maps").read_text():
                count += 1
        except OSError:
            pass
    return count


def comm(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


def end_tree(proc):
    pids = tree(proc.pid)
    for p in reversed(pids):
        try:
            os.kill(p, signal.SIGTERM)
        except ProcessLookupError:
            pass
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        pass
    for p in pids:
        try:
            os.kill(p, signal.SIGKILL)
        except ProcessLookupError:
            pass
    proc.wait()


def measure(argv, env, settle, shot, bare, detail, label):
    """PSS and its anonymous part of the tree in MiB, whether the window had
    drawn by then, and how many other WebKit processes shared its libraries."""
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(settle)
    if proc.poll() is not None:
        raise SystemExit(f"{label} ended early (exit {proc.returncode})")
    pids = tree(proc.pid)
    parts = [(p, comm(p), *rollup_kib(p)) for p in pids]
    others = other_webkit_processes(set(pids))
    # After the reading, so the screenshot's own process is not in it.
    shown = subprocess.run([str(bare), "shot", str(shot), *map(str, WINDOW)], env=env).returncode
    end_tree(proc)
    if detail:
        for p, name, pss, anon in parts:
            log(f"  {label} {name}[{p}]: {pss / 1024:.1f} MiB (anonymous {anon / 1024:.1f})")
    return (sum(part[2] for part in parts) / 1024, sum(part[3] for part in parts) / 1024, shown == 0, others)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build")
    parser.add_argument("--launcher", type=Path, help="the launcher program (default BUILD/vantorine)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=10.0, help="seconds from start to measurement")
    parser.add_argument("--detail", action="store_true", help="print every process of each tree")
    parser.add_argument(
        "--launcher-env", action="append", default=[], metavar="NAME=VALUE", help="extra environment of the launcher"
    )
    args = parser.parse_args()

    build = args.build.resolve()
    launcher = (args.launcher or build / "vantorine").resolve()
    picture = ROOT / "frontend/dist/backgrounds/0.png"
    for needed in (launcher, picture, build / "page-world-port"):
        if not needed.exists():
            raise SystemExit(f"{needed} is missing: build the launcher and the page first")
    port = int((build / "page-world-port").read_text().strip())
    bare = build_bare(build)
    artifacts = build / "test-artifacts"
    artifacts.mkdir(parents=True, exist_ok=True)

    scratch = Path(tempfile.mkdtemp(prefix="vt-bench-memory-"))
    xvfb, display = start_xvfb()
    world = None
    try:
        world, url = start_world(port, scratch)
        base_env = {k: v for k, v in os.environ.items() if not k.startswith(("VANTORINE_", "WAYLAND"))}
        base_env.update(world_env(url), DISPLAY=display, NO_AT_BRIDGE="1")
        extra = dict(item.split("=", 1) for item in args.launcher_env)
        log(f"display {display}, world {url}, {args.runs} runs, measured {args.settle:g} s after start")
        results = {"bare": [], "launcher": []}
        anonymous = {"bare": [], "launcher": []}
        undrawn = shared = 0
        for run in range(1, args.runs + 1):
            last = run == args.runs
            line = []
            for name in results:
                home, env = fresh_home(scratch, base_env)
                if name == "bare":
                    argv = [str(bare), "show", str(picture), *map(str, WINDOW)]
                else:
                    argv = [str(launcher)]
                    env.update(extra)
                    seeded = subprocess.run(
                        [str(bare), "seed", "vt_setup_done", "true"], env=env, capture_output=True, text=True
                    )
                    if seeded.returncode != 0:
                        raise SystemExit(
                            "the first-run flag could not be put in the page's storage:\n" + seeded.stderr
                        )
                shot = artifacts / f"bench-memory-{name}.png" if last else scratch / "shot.png"
                mib, anon, drawn, others = measure(argv, env, args.settle, shot, bare, args.detail, name)
                shutil.rmtree(home, ignore_errors=True)
                results[name].append(mib)
                anonymous[name].append(anon)
                undrawn += not drawn
                shared += others > 0
                notes = ([] if drawn else ["window not drawn yet"]) + (
                    [f"{others} other WebKit processes"] if others else []
                )
                line.append(f"{name} {mib:.1f} MiB" + (f" ({', '.join(notes)})" if notes else ""))
            print(f"run {run}: " + ", ".join(line), flush=True)
        for name, values in results.items():
            print(
                f"{name}: median {statistics.median(values):.1f} MiB "
                f"(min {min(values):.1f}, max {max(values):.1f}) PSS, "
                f"of it anonymous and shared memory {statistics.median(anonymous[name]):.1f} MiB"
            )
        ratio = statistics.median(results["launcher"]) / statistics.median(results["bare"])
        print(f"ratio launcher/bare: {ratio:.2f}")
        if undrawn:
            log(f"{undrawn} readings were taken before the window drew: a busy machine? (--settle)")
        if shared:
            log(
                f"{shared} readings shared WebKit's libraries with other programs, which lowers their PSS;"
                " the anonymous part does not depend on them"
            )
        log(f"screens of the last run: {artifacts}/bench-memory-bare.png, bench-memory-launcher.png")
    finally:
        if world:
            world.terminate()
            world.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
