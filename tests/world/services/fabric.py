"""Fabric's loader metadata service and its Maven repository.

    {WORLD_URL}/fabric/meta   is VANTORINE_FABRIC_META_URL
    {WORLD_URL}/fabric/maven  is VANTORINE_FABRIC_MAVEN_URL

    GET /meta/v2/versions/loader/{mc}                       the loader list
    GET /meta/v2/versions/loader/{mc}/{loader}/profile/json the loader profile
    GET /maven/{group path}/{artifact}/{version}/{artifact}-{version}.jar

World state: "fabric_loaders" (versions, newest first; default 0.16.10 and
0.16.9), "fabric_main_class" (the profile's main class), "fabric_libraries"
(a list replacing the profile's libraries; "{base}" becomes WORLD_URL).
Jars are small valid ZIP files holding only a manifest, the same bytes at every
request; the default profile gives the mixin jar's true sha1 and size.
"""

import copy
import hashlib
import io
import urllib.parse
import zipfile

from worldlib import bytes_response, json_response, text_response

PREFIX = "/fabric"

DEFAULT_LOADERS = ["0.16.10", "0.16.9"]
MAIN_CLASS = "net.fabricmc.loader.impl.launch.knot.KnotClient"


def loaders(world):
    return world.state.get("fabric_loaders", DEFAULT_LOADERS)


def loader_list(world, mc):
    return [
        {
            "loader": {
                "separator": ".",
                "build": 10 - i,
                "maven": f"net.fabricmc:fabric-loader:{v}",
                "version": v,
                "stable": i == 0,
            },
            "intermediary": {"maven": f"net.fabricmc:intermediary:{mc}", "version": mc, "stable": True},
        }
        for i, v in enumerate(loaders(world))
    ]


def libraries(base, mc, loader):
    maven = base + "/fabric/maven/"
    mixin = "net.fabricmc:sponge-mixin:0.15.4+mixin.0.8.7"
    return [
        # As Fabric's own profile gives most of its libraries: with the jar's hash and size.
        {"name": mixin, "url": maven, "sha1": hashlib.sha1(jar(mixin)).hexdigest(), "size": len(jar(mixin))},
        {"name": "net.fabricmc:intermediary:" + mc, "url": maven},
        {"name": "net.fabricmc:fabric-loader:" + loader, "url": maven},
        # No url of its own: fetched from the Fabric Maven setting.
        {"name": "org.ow2.asm:asm:9.6"},
    ]


def profile(world, base, mc, loader):
    libs = world.state.get("fabric_libraries")
    if libs is None:
        libs = libraries(base, mc, loader)
    else:
        libs = copy.deepcopy(libs)
        for lib in libs:
            if isinstance(lib, dict) and isinstance(lib.get("url"), str):
                lib["url"] = lib["url"].replace("{base}", base)
    return {
        "id": f"fabric-loader-{loader}-{mc}",
        "inheritsFrom": mc,
        "releaseTime": "2026-11-30T12:00:00+0000",
        "time": "2026-11-30T12:00:00+0000",
        "type": "release",
        "mainClass": world.state.get("fabric_main_class", MAIN_CLASS),
        "arguments": {"game": [], "jvm": ["-DFabricMcEmu= net.minecraft.client.main.Main "]},
        "libraries": libs,
    }


def jar(name):
    out = io.BytesIO()
    # A fixed entry time, so a jar has the same bytes (and hash) at every request.
    entry = zipfile.ZipInfo("META-INF/MANIFEST.MF", date_time=(2026, 11, 30, 12, 0, 0))
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(entry, f"Manifest-Version: 1.0\nImplementation-Title: {name}\n")
    return out.getvalue()


def handle(req, world):
    if req.method != "GET":
        return None
    path = urllib.parse.unquote(req.path)
    parts = path.strip("/").split("/")
    if parts[:4] == ["meta", "v2", "versions", "loader"]:
        rest = parts[4:]
        if len(rest) == 1 and rest[0]:
            return json_response(loader_list(world, rest[0]))
        if len(rest) == 4 and rest[2:] == ["profile", "json"]:
            mc, loader = rest[0], rest[1]
            if loader not in loaders(world):
                return text_response("no loader version found for " + loader, 400)
            return json_response(profile(world, req.url_base, mc, loader))
        return None
    if parts[0] == "maven" and len(parts) >= 5 and parts[-1].endswith(".jar"):
        artifact, version = parts[-3], parts[-2]
        if parts[-1] != f"{artifact}-{version}.jar":
            return None
        return bytes_response(
            jar(":".join([".".join(parts[1:-3]), artifact, version])), content_type="application/java-archive"
        )
    return None
