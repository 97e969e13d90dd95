"""Hands the stand-in world the demo game's fixtures and its state, through its control API.

Usage: serve_demo_game.py WORLD_URL FIXTURES_DIR STATE_JSON
"""

import json
import sys
import urllib.request


def post(url: str, path: str, body: object) -> None:
    urllib.request.urlopen(urllib.request.Request(url + path, json.dumps(body).encode(), method="POST")).read()


if __name__ == "__main__":
    url, fixtures, state = sys.argv[1], sys.argv[2], sys.argv[3]
    post(url, "/_control/fixtures", {"dir": fixtures})
    post(url, "/_control/state", json.loads(state))
