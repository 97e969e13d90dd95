"""Mojang's version manifest, version files, libraries and asset objects.

    {WORLD_URL}/mojang/meta    is VANTORINE_MOJANG_META_URL
    {WORLD_URL}/mojang/assets  is VANTORINE_MOJANG_ASSETS_URL

    GET /meta/mc/game/version_manifest_v2.json   the manifest (1.20.1 and 1.19.4)
    GET /meta/v1/packages/{id}.json              a version file
    GET /meta/v1/objects/{id}/client.jar         a client jar
    GET /meta/v1/packages/indexes/{index}.json   an asset index
    GET /mojang/libraries/{path}                 library and natives jars
    GET /assets/{hh}/{hash}                      asset objects

The version file lists libraries for every system (natives-windows and
natives-osx classifiers, rules for windows and osx, an architecture-only rule,
unusable and unsafe entries) and an index of ASSET_COUNT small objects. The
natives jar of lwjgl holds one entry per compression method (stored, deflate,
bzip2, xz, zstd), a manifest and a "../" entry; its file contents are
native_content(method) below. Everything is generated once at start-up from
fixed inputs, so every run serves the same bytes.

World state: "mojang_version_overrides" ({version id: object merged over the
version file's top level, "{base}" in strings becoming WORLD_URL}).
"""

import hashlib
import json
import struct
import subprocess
import zlib
import bz2
import lzma

from worldlib import bytes_response, json_response

PREFIX = "/mojang"

ASSET_COUNT = 300
ASSET_INDEX = "17"
METHODS = {"stored": 0, "deflate": 8, "bzip2": 12, "xz": 95, "zstd": 93}


def native_content(method):
    # Mirrored by the C++ tests: "{method} native line {i}\n" for i in 0..2999.
    return "".join(f"{method} native line {i}\n" for i in range(3000)).encode()


def compress(method, data):
    if method == 0:
        return data
    if method == 8:
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        return c.compress(data) + c.flush()
    if method == 12:
        return bz2.compress(data)
    if method == 95:
        return lzma.compress(data, format=lzma.FORMAT_XZ)
    if method == 93:
        return subprocess.run(["zstd", "-q", "-c", "-3"], input=data, stdout=subprocess.PIPE, check=True).stdout
    raise ValueError(method)


def build_zip(entries):
    """entries: (name, data, method). A plain ZIP with the given methods."""
    out = bytearray()
    central = bytearray()
    for name, data, method in entries:
        raw_name = name.encode()
        packed = compress(method, data)
        crc = zlib.crc32(data) & 0xFFFFFFFF
        offset = len(out)
        version = 63 if method in (93, 95) else 20
        out += struct.pack(
            "<IHHHHHIIIHH",
            0x04034B50,
            version,
            0x0800,
            method,
            0,
            0x21,
            crc,
            len(packed),
            len(data),
            len(raw_name),
            0,
        )
        out += raw_name + packed
        central += struct.pack(
            "<IHHHHHHIIIHHHHHII",
            0x02014B50,
            63,
            version,
            0x0800,
            method,
            0,
            0x21,
            crc,
            len(packed),
            len(data),
            len(raw_name),
            0,
            0,
            0,
            0,
            0,
            offset,
        )
        central += raw_name
    cd_offset = len(out)
    out += central
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), cd_offset, 0)
    return bytes(out)


def natives_jar():
    entries = [("META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\n", 8), ("META-INF/", b"", 0), ("windows/", b"", 0)]
    for label, method in METHODS.items():
        entries.append((f"windows/x64/lwjgl_{label}.dll", native_content(label), method))
    entries.append(("../escape.dll", b"must not be written", 8))
    entries.append(("..\\escape2.dll", b"must not be written", 0))
    return build_zip(entries)


def plain_jar(name):
    return build_zip(
        [
            ("META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\n", 8),
            (name.replace("-", "/") + "/Main.class", (name * 40).encode(), 8),
        ]
    )


def client_jar(version):
    # Big enough for several progress steps.
    body = b"".join(b"client %s class %d\n" % (version.encode(), i) for i in range(20000))
    return build_zip(
        [("META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\n", 8), ("net/minecraft/client/main/Main.class", body, 0)]
    )


LIBRARIES = {}  # path under /mojang/libraries/ -> bytes
ASSETS = {}  # hash -> bytes
ASSET_INDEX_DOC = {"objects": {}}

for i in range(ASSET_COUNT):
    data = (f"asset object {i}\n" * (1 + i % 5)).encode()
    h = hashlib.sha1(data).hexdigest()
    ASSETS[h] = data
    ASSET_INDEX_DOC["objects"][f"minecraft/sounds/s{i:03d}.ogg"] = {"hash": h, "size": len(data)}
# Entries a careful installer skips: not a string, one character, leading out of the folder.
ASSET_INDEX_DOC["objects"]["broken/number"] = {"hash": 5, "size": 1}
ASSET_INDEX_DOC["objects"]["broken/short"] = {"hash": "a", "size": 1}
ASSET_INDEX_DOC["objects"]["broken/escape"] = {"hash": "../../../escape", "size": 1}
ASSET_INDEX_BYTES = json.dumps(ASSET_INDEX_DOC).encode()

LIBRARIES["com/mojang/logging/1.1.1/logging-1.1.1.jar"] = plain_jar("com-mojang-logging")
LIBRARIES["org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar"] = plain_jar("org-lwjgl")
LIBRARIES["org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"] = natives_jar()
LIBRARIES["org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-macos.jar"] = plain_jar("macos-natives")
LIBRARIES["ca/weblite/java-objc-bridge/1.1/java-objc-bridge-1.1.jar"] = plain_jar("objc")
LIBRARIES["com/example/x86only/1.0/x86only-1.0.jar"] = plain_jar("x86")
LIBRARIES["org/lwjgl/lwjgl-tinyfd/3.3.1/lwjgl-tinyfd-3.3.1-natives-windows.jar"] = build_zip(
    [("META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\n", 8), ("windows/x64/lwjgl_tinyfd.dll", b"tinyfd", 12)]
)
LIBRARIES["escape.jar"] = plain_jar("escape")

CLIENT_JARS = {v: client_jar(v) for v in ("1.20.1", "1.19.4")}


def artifact(base, path):
    data = LIBRARIES[path]
    return {
        "path": path,
        "url": f"{base}/mojang/libraries/{path}",
        "sha1": hashlib.sha1(data).hexdigest(),
        "size": len(data),
    }


def version_file(base, version):
    jar = CLIENT_JARS[version]
    return {
        "id": version,
        "type": "release",
        "mainClass": "net.minecraft.client.main.Main",
        "assets": ASSET_INDEX,
        "assetIndex": {
            "id": ASSET_INDEX,
            "url": f"{base}/mojang/meta/v1/packages/indexes/{ASSET_INDEX}.json",
            "sha1": hashlib.sha1(ASSET_INDEX_BYTES).hexdigest(),
            "totalSize": 0,
        },
        "downloads": {
            "client": {
                "url": f"{base}/mojang/meta/v1/objects/{version}/client.jar",
                "sha1": hashlib.sha1(jar).hexdigest(),
                "size": len(jar),
            }
        },
        "libraries": [
            {
                "name": "com.mojang:logging:1.1.1",
                "downloads": {"artifact": artifact(base, "com/mojang/logging/1.1.1/logging-1.1.1.jar")},
            },
            {
                "name": "org.lwjgl:lwjgl:3.3.1",
                "downloads": {
                    "artifact": artifact(base, "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar"),
                    "classifiers": {
                        "natives-windows": artifact(base, "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"),
                        "natives-macos": artifact(base, "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-macos.jar"),
                    },
                },
                "rules": [{"action": "allow"}, {"action": "disallow", "os": {"name": "linux"}}],
            },
            {
                "name": "ca.weblite:java-objc-bridge:1.1",
                "downloads": {"artifact": artifact(base, "ca/weblite/java-objc-bridge/1.1/java-objc-bridge-1.1.jar")},
                "rules": [{"action": "allow", "os": {"name": "osx"}}],
            },
            {
                "name": "com.example:x86only:1.0",
                "downloads": {"artifact": artifact(base, "com/example/x86only/1.0/x86only-1.0.jar")},
                "rules": [{"action": "allow", "os": {"arch": "x86"}}],
            },
            {
                "name": "org.lwjgl:lwjgl-tinyfd:3.3.1",
                "downloads": {
                    "classifiers": {
                        "natives-windows": artifact(
                            base, "org/lwjgl/lwjgl-tinyfd/3.3.1/lwjgl-tinyfd-3.3.1-natives-windows.jar"
                        )
                    }
                },
                "rules": [{"action": "allow", "os": {"name": "windows"}}],
            },
            {
                "name": "evil:escape:1",
                "downloads": {"artifact": dict(artifact(base, "escape.jar"), path="../../escape.jar")},
            },
        ],
        "arguments": {"game": ["--username", "${auth_player_name}"], "jvm": []},
        "javaVersion": {"component": "java-runtime-gamma", "majorVersion": 17},
    }


def substitute(value, base):
    if isinstance(value, str):
        return value.replace("{base}", base)
    if isinstance(value, list):
        return [substitute(v, base) for v in value]
    if isinstance(value, dict):
        return {k: substitute(v, base) for k, v in value.items()}
    return value


def handle(req, world):
    if req.method != "GET":
        return None
    base = req.url_base
    path = req.path
    if path == "/meta/mc/game/version_manifest_v2.json":
        return json_response(
            {
                "latest": {"release": "1.20.1", "snapshot": "1.20.1"},
                "versions": [
                    {
                        "id": v,
                        "type": "release",
                        "url": f"{base}/mojang/meta/v1/packages/{v}.json",
                        "time": "2023-06-12T13:25:51+00:00",
                        "sha1": "0" * 40,
                        "complianceLevel": 1,
                    }
                    for v in CLIENT_JARS
                ],
            }
        )
    if path.startswith("/meta/v1/packages/indexes/"):
        if path == f"/meta/v1/packages/indexes/{ASSET_INDEX}.json":
            return bytes_response(ASSET_INDEX_BYTES, content_type="application/json")
        return None
    if path.startswith("/meta/v1/packages/") and path.endswith(".json"):
        version = path[len("/meta/v1/packages/") : -len(".json")]
        if version not in CLIENT_JARS:
            return None
        doc = version_file(base, version)
        overrides = world.state.get("mojang_version_overrides", {}).get(version)
        if overrides:
            doc.update(substitute(overrides, base))
        return json_response(doc)
    if path.startswith("/meta/v1/objects/") and path.endswith("/client.jar"):
        version = path[len("/meta/v1/objects/") : -len("/client.jar")]
        if version in CLIENT_JARS:
            return bytes_response(CLIENT_JARS[version], content_type="application/java-archive")
        return None
    if path.startswith("/libraries/"):
        data = LIBRARIES.get(path[len("/libraries/") :])
        return bytes_response(data, content_type="application/java-archive") if data is not None else None
    if path.startswith("/assets/"):
        parts = path[len("/assets/") :].split("/")
        if len(parts) == 2 and parts[1] in ASSETS and parts[1][:2] == parts[0]:
            return bytes_response(ASSETS[parts[1]])
        return None
    return None
