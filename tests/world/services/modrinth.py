"""Modrinth's file host, where modpack entries of source "modrinth" point,
and its web API as the page reads it ({WORLD_URL}/modrinth is the page's
Modrinth API address).

    GET /modrinth/data/{project}/versions/{version}/{filename}
    GET /modrinth/v2/project/{id}           title, description, icon_url, team
    GET /modrinth/v2/team/{team}/members    [{role, user: {username}}]
    GET /modrinth/icons/{id}.png            a small PNG made from the id

Any file path answers a small deterministic body; "modrinth_files" in the
world state ({path after /modrinth: text}) replaces one, "modrinth_missing"
(a list of such paths) makes them 404.

Every project id has a project: the two of the default modpack have their
own texts, any other one is made from its id, with the team "team-{id}"
whose owner is "owner-{id}". "modrinth_projects" ({id: object merged over
it, or null for 404}) and "modrinth_teams" ({team: member list, or null for
404}) change them; "{base}" in an icon_url becomes WORLD_URL.
"""

import urllib.parse

from services import _pictures as pictures
from worldlib import bytes_response, json_response

KNOWN_PROJECTS = {
    "AANobbMI": {
        "title": "Sodium",
        "description": "Un motor de renderizado rápido para Minecraft.",
        "team": "team-sodium",
    },
    "YL57xq9U": {"title": "Iris Shaders", "description": "Shaders compatibles con Sodium.", "team": "team-iris"},
}
KNOWN_OWNERS = {"team-sodium": "lumen", "team-iris": "prisma"}


def project(id, req, world):
    overrides = world.state.get("modrinth_projects") or {}
    if id in overrides and overrides[id] is None:
        return None
    p = {
        "id": id,
        "title": f"Proyecto {id}",
        "description": f"Descripción de {id}.",
        "icon_url": "{base}/modrinth/icons/" + urllib.parse.quote(id, safe="") + ".png",
        "team": "team-" + id,
    }
    p.update(KNOWN_PROJECTS.get(id, {}))
    p.update(overrides.get(id) or {})
    if isinstance(p.get("icon_url"), str):
        p["icon_url"] = p["icon_url"].replace("{base}", req.url_base)
    return p


def members(team, world):
    overrides = world.state.get("modrinth_teams") or {}
    if team in overrides:
        return overrides[team]
    owner = KNOWN_OWNERS.get(team, "owner-" + team[len("team-") :] if team.startswith("team-") else team)
    return [{"role": "Member", "user": {"username": "helper"}}, {"role": "Owner", "user": {"username": owner}}]


def api(req, world):
    parts = [urllib.parse.unquote(p) for p in req.path.split("/")]
    # "", "v2", "project", id  |  "", "v2", "team", team, "members"
    if len(parts) == 4 and parts[2] == "project" and parts[3]:
        body = project(parts[3], req, world)
    elif len(parts) == 5 and parts[2] == "team" and parts[3] and parts[4] == "members":
        body = members(parts[3], world)
    else:
        return None
    # The page asks from its own origin, without cookies.
    return None if body is None else json_response(body, headers={"Access-Control-Allow-Origin": "*"})


PREFIX = "/modrinth"


def handle(req, world):
    if req.method != "GET":
        return None
    if req.path.startswith("/v2/"):
        return api(req, world)
    if req.path.startswith("/icons/") and req.path.endswith(".png"):
        seed = urllib.parse.unquote(req.path[len("/icons/") : -len(".png")])
        return bytes_response(pictures.seeded_png("icon:" + seed), content_type="image/png")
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
