"""The server's web API as the launcher and the page read it.

    {WORLD_URL}/server          is the apiBase
    GET  /api/modpack/list      the modpack list
    GET  /api/modpack/info      the modpack description (?id= picks a pack)
    GET  /api/modpack/files/P   the file at path P (percent-decoded)

One small modpack by default: required and optional mods (server-hosted and
Modrinth-hosted), a disabled mod, a resource pack, a shader pack, a config
file, a kept player file and the Fabric loader pin. Tests change it through
/_control/state:

    "modpack":       fields merged over the default ModpackInfo
    "modpack_mods":  a list replacing the default file list; "{base}" in a
                     downloadUrl becomes WORLD_URL
    "modpack_files": {path: text} served in place of the default contents
    "modpack_none":  true answers {"modpack": null, "mods": []}

The operator's routes (sign-in, modpack administration, advertisement) are
in _server_operator.py; their packs are their own, apart from the list above.
"""

import copy
import urllib.parse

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


def mod(id, filename, target, source="server", enabled=True, optional=False, type=None,
        file_path=None, download_url=None):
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
        mod("m-core", "core-lib.jar", "mods", file_path="mods/core-lib.jar"),
        mod("m-sodium", "sodium.jar", "mods", source="modrinth",
            download_url=modrinth + "/AANobbMI/versions/1.0/sodium.jar"),
        mod("m-minimap", "Mini Map+1.jar", "mods", optional=True,
            file_path="mods\\Mini Map+1.jar"),
        mod("m-shaders", "iris.jar", "mods", source="modrinth", optional=True,
            download_url=modrinth + "/YL57xq9U/versions/1.0/iris.jar"),
        mod("m-old", "old-mod.jar", "mods", enabled=False, file_path="mods/old-mod.jar"),
        mod("r-faithful", "Faithful.zip", "", type="resourcepack",
            file_path="resourcepacks/Faithful.zip"),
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


def description(req, world):
    if world.state.get("modpack_none"):
        return {"modpack": None, "mods": []}
    pack = copy.deepcopy(DEFAULT_MODPACK)
    pack.update(world.state.get("modpack") or {})
    mods = world.state.get("modpack_mods")
    mods = copy.deepcopy(default_mods() if mods is None else mods)
    for m in mods:
        if isinstance(m.get("downloadUrl"), str):
            m["downloadUrl"] = m["downloadUrl"].replace("{base}", req.url_base)
    return {"modpack": pack, "mods": mods}


def handle(req, world):
    answer = operator.handle(req, world)
    if answer is not None:
        return answer
    if req.method != "GET":
        return None
    if req.path == "/api/modpack/list":
        pack = description(req, world)["modpack"]
        keys = ("id", "name", "title", "description", "javaVersion", "isDefault")
        return json_response({"modpacks": [{k: pack.get(k) for k in keys}] if pack else []})
    if req.path == "/api/modpack/info":
        wanted = req.query.get("id", [None])[0]
        body = description(req, world)
        if wanted is not None and body["modpack"] and wanted != body["modpack"]["id"]:
            return json_response({"modpack": None, "mods": []})
        return json_response(body)
    prefix = "/api/modpack/files/"
    if req.path.startswith(prefix):
        path = urllib.parse.unquote(req.path[len(prefix):])
        files = world.state.get("modpack_files") or {}
        if path in files:
            return bytes_response(files[path].encode("utf-8"))
        known = {m.get("filePath") or m.get("filename") for m in description(req, world)["mods"]}
        known = {k.replace("\\", "/") for k in known if k}
        if path not in known:
            return None
        return bytes_response(default_contents(path).encode("utf-8"))
    return None
