"""The server's web API as the launcher and the page read it.

    {WORLD_URL}/server          is the apiBase
    GET  /api/modpack/list      the modpack list
    GET  /api/modpack/info      the modpack description (?id= picks a pack)
    GET  /api/modpack/files/P   the file at path P (percent-decoded)
    GET  /api/modpack/thumbnail/ID  a small PNG made from the pack id

One small modpack by default: required and optional mods (server-hosted and
Modrinth-hosted), a disabled mod, a resource pack, a shader pack, a config
file, a kept player file and the Fabric loader pin. Tests change it through
/_control/state:

    "modpack":       fields merged over the default ModpackInfo
    "modpack_mods":  a list replacing the default file list; "{base}" in a
                     downloadUrl becomes WORLD_URL
    "modpack_files": {path: text} served in place of the default contents
    "modpack_none":  true answers {"modpack": null, "mods": []}
    "modpack_list":  a list of entries served as the modpack list instead of
                     the one pack's entry
    "modpack_catalog": {pack id: mods list} descriptions of further packs
                     ("{base}" as in modpack_mods)

The operator's routes (sign-in, modpack administration, advertisement) are
in _server_operator.py; their packs are their own, apart from the list above.
"""

import copy
import urllib.parse

from services import _pictures as pictures
from services import _server_operator as operator
from worldlib import bytes_response, json_response

PREFIX = "/server"

PACK_ID = "vantorine-main"
FABRIC_LOADER = "0.16.10"

DEFAULT_MODPACK = {
    "id": PACK_ID,
    "name": "vantorine",
    "title": "Vantorine",
    "description": "the server's modpack",
    "updatedAt": "2026-12-01T10:00:00.000Z",
    "mcVersion": "1.20.1",
    "loader": "fabric",
    "javaVersion": "21",
    "isDefault": True,
}


def mod(
    id, filename, target, source="server", enabled=True, optional=False, type=None, file_path=None, download_url=None
):
    m = {
        "id": id,
        "filename": filename,
        "downloadUrl": download_url,
        "filePath": file_path,
        "targetPath": target,
        "source": source,
        "enabled": enabled,
        "optional": optional,
        "size": 0,
    }
    if type is not None:
        m["type"] = type
    return m


def default_mods():
    modrinth = "{base}/modrinth/data"
    return [
        mod("m-core", "core-lib.jar", "mods", type="mod", file_path="mods/core-lib.jar"),
        mod(
            "m-sodium",
            "sodium.jar",
            "mods",
            source="modrinth",
            type="mod",
            download_url=modrinth + "/AANobbMI/versions/1.0/sodium.jar",
        ),
        mod("m-minimap", "Mini Map+1.jar", "mods", optional=True, type="mod", file_path="mods\\Mini Map+1.jar"),
        mod(
            "m-shaders",
            "iris.jar",
            "mods",
            source="modrinth",
            optional=True,
            type="mod",
            download_url=modrinth + "/YL57xq9U/versions/1.0/iris.jar",
        ),
        mod("m-old", "old-mod.jar", "mods", enabled=False, type="mod", file_path="mods/old-mod.jar"),
        mod("r-faithful", "Faithful.zip", "", type="resourcepack", file_path="resourcepacks/Faithful.zip"),
        mod("s-bsl", "BSL.zip", "", type="shaderpack", file_path="shaderpacks/BSL.zip"),
        mod("c-core", "core-lib.json", "config", file_path="config/core-lib.json"),
        mod("k-options", "options.txt", "options.txt", file_path="options.txt"),
        mod("f-pin", "fabric_version_dependant.txt", "./"),
    ]


def default_contents(path):
    if path == "fabric_version_dependant.txt":
        return FABRIC_LOADER + "\n"
    if path == "options.txt":
        return "lang:es_es\n"
    return f"server file {path}\n"


def with_base(mods, req):
    mods = copy.deepcopy(mods)
    for m in mods:
        if isinstance(m.get("downloadUrl"), str):
            m["downloadUrl"] = m["downloadUrl"].replace("{base}", req.url_base)
    return mods


def description(req, world):
    if world.state.get("modpack_none"):
        return {"modpack": None, "mods": []}
    pack = copy.deepcopy(DEFAULT_MODPACK)
    pack.update(world.state.get("modpack") or {})
    mods = world.state.get("modpack_mods")
    return {"modpack": pack, "mods": with_base(default_mods() if mods is None else mods, req)}


def public(resp):
    """The page reads these answers from its own origin, without cookies."""
    resp.headers.append(("Access-Control-Allow-Origin", "*"))
    return resp


def modpack_list(req, world):
    if world.state.get("modpack_list") is not None:
        return json_response({"modpacks": world.state["modpack_list"]})
    pack = description(req, world)["modpack"]
    keys = ("id", "name", "title", "description", "javaVersion", "isDefault")
    extra = tuple(k for k in ("isNew", "isnew", "thumbnail") if pack and k in pack)
    return json_response({"modpacks": [{k: pack.get(k) for k in keys + extra}] if pack else []})


def modpack_info(req, world):
    wanted = req.query.get("id", [None])[0]
    catalog = world.state.get("modpack_catalog") or {}
    if wanted in catalog:
        return json_response({"modpack": {"id": wanted}, "mods": with_base(catalog[wanted], req)})
    body = description(req, world)
    if wanted is not None and body["modpack"] and wanted != body["modpack"]["id"]:
        return json_response({"modpack": None, "mods": []})
    return json_response(body)


def handle(req, world):
    answer = operator.handle(req, world)
    if answer is not None:
        return answer
    if req.method != "GET":
        return None
    if req.path == "/api/modpack/list":
        return public(modpack_list(req, world))
    if req.path == "/api/modpack/info":
        return public(modpack_info(req, world))
    thumbnail = "/api/modpack/thumbnail/"
    if req.path.startswith(thumbnail) and len(req.path) > len(thumbnail):
        seed = urllib.parse.unquote(req.path[len(thumbnail) :])
        return bytes_response(pictures.seeded_png("pack:" + seed), content_type="image/png")
    prefix = "/api/modpack/files/"
    if req.path.startswith(prefix):
        path = urllib.parse.unquote(req.path[len(prefix) :])
        files = world.state.get("modpack_files") or {}
        if path in files:
            return bytes_response(files[path].encode("utf-8"))
        known = {m.get("filePath") or m.get("filename") for m in description(req, world)["mods"]}
        known = {k.replace("\\", "/") for k in known if k}
        if path not in known:
            return None
        return bytes_response(default_contents(path).encode("utf-8"))
    return None
