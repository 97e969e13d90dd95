"""Modrinth's file host, where modpack entries of source "modrinth" point.

    GET /modrinth/data/{project}/versions/{version}/{filename}

Any such path answers a small deterministic body; "modrinth_files" in the
world state ({path after /modrinth: text}) replaces one, "modrinth_missing"
(a list of such paths) makes them 404.
"""

import urllib.parse

from worldlib import bytes_response

PREFIX = "/modrinth"


def handle(req, world):
    if req.method != "GET":
        return None
    path = urllib.parse.unquote(req.path)
    parts = path.split("/")
    # "", "data", project, "versions", version, filename
    if len(parts) != 6 or parts[1] != "data" or parts[3] != "versions" or not parts[5]:
        return None
    if path in (world.state.get("modrinth_missing") or []):
        return None
    files = world.state.get("modrinth_files") or {}
    text = files.get(path, f"modrinth file {parts[2]}/{parts[4]}/{parts[5]}\n")
    return bytes_response(text.encode("utf-8"), content_type="application/java-archive")
