"""The public Minecraft server-status service, as the main page asks it.

    GET /mcstatus/3/<server address>   {"online": ..., "players": {"online", "max"}}

World state: "player_count" replaces the whole answer (default: online,
7 of 100). A hung service is scripted with delay_ms.
"""

from worldlib import json_response

PREFIX = "/mcstatus"

DEFAULT = {"online": True, "players": {"online": 7, "max": 100}}


def handle(req, world):
    if req.method != "GET" or not req.path.startswith("/3/") or len(req.path) <= 3:
        return None
    answer = dict(world.state.get("player_count", DEFAULT))
    answer.setdefault("hostname", req.path[3:])
    return json_response(answer)
