#!/usr/bin/env python3
"""Builds the stand-in game and prints the world state that serves it.

Usage: tiny_game.py FIXTURES_DIR

Compiles TinyGame.java into FIXTURES_DIR/tinygame.jar, then prints (one
JSON line) the stand-in world's state that serves that jar as the client jar
of 1.20.1 and names its class as the loader's main class. dev.sh's demo and
the tests that launch the game all build it here, so they run the same game.
Exits non-zero, saying why on standard error, when it cannot be built.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: tiny_game.py FIXTURES_DIR")
    fixtures = sys.argv[1]
    missing = [tool for tool in ("javac", "jar") if shutil.which(tool) is None]
    if missing:
        sys.exit(" and ".join(missing) + " needed to build the stand-in game")
    os.makedirs(fixtures, exist_ok=True)
    jar = os.path.join(fixtures, "tinygame.jar")
    with tempfile.TemporaryDirectory() as classes:
        for step in (
            ["javac", "-d", classes, os.path.join(HERE, "TinyGame.java")],
            ["jar", "cf", jar, "-C", classes, "."],
        ):
            done = subprocess.run(step, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if done.returncode != 0:
                sys.exit(step[0] + " failed on the stand-in game: " + done.stderr.strip())
    client = {"url": "{base}/static/tinygame.jar", "size": os.path.getsize(jar)}
    print(
        json.dumps(
            {
                "fabric_main_class": "TinyGame",
                "mojang_version_overrides": {"1.20.1": {"downloads": {"client": client}}},
            }
        )
    )


if __name__ == "__main__":
    main()
