"""The Mojang-profile mirror the skin selector asks for the skin model and
the cape worn.

    GET /profile-mirror/mojang/v2/user/<uuid>

Answers {"uuid", "username", "textures": {"slim", "skin": {"url"}, "cape": {"url"}}}
with Access-Control-Allow-Origin. State: "profile_mirror": {uuid: {"slim": bool,
"cape": address or null} | null}; a uuid it does not name, or null, is 404.
"""

from worldlib import json_response

PREFIX = "/profile-mirror"

CORS = {"Access-Control-Allow-Origin": "*"}


def handle(req, world):
    if req.method != "GET" or not req.path.startswith("/mojang/v2/user/"):
        return None
    uuid = req.path[len("/mojang/v2/user/") :]
    known = world.state.get("profile_mirror", {})
    entry = known.get(uuid)
    if entry is None:
        return json_response({"code": 404, "error": "Not Found"}, 404, headers=CORS)
    textures = {"slim": bool(entry.get("slim")), "skin": {"url": f"{req.url_base}/avatars/skin/{uuid}"}}
    if entry.get("cape"):
        textures["cape"] = {"url": entry["cape"]}
    return json_response({"uuid": uuid, "username": entry.get("username", uuid), "textures": textures}, headers=CORS)
