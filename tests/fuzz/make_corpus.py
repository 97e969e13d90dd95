#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into tests/fuzz/corpus/<target>/.

Each seed is small and shows one shape the reader must handle; the fuzzer
grows its own corpus from them (in the build folder, never here)."""
import json
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
WORLD = os.path.join(HERE, "..", "world")
sys.path[:0] = [WORLD, os.path.join(WORLD, "services")]
from mojang import compress as pack  # noqa: E402  (the stand-in world's packer of every method)

OUT = os.path.join(HERE, "corpus")


def write(target, name, data):
    folder = os.path.join(OUT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- ZIP archives ---


def zip_archive(items, zip64=False, comment=b""):
    """items: (name, data, method, unix_mode or None)."""
    body, central = b"", b""
    for name, data, method, mode in items:
        name = name.encode()
        packed = pack(method, data)
        crc = zlib.crc32(data)
        offset = len(body)
        if zip64:
            extra = struct.pack("<HHQQ", 1, 16, len(data), len(packed))
            sizes = (0xFFFFFFFF, 0xFFFFFFFF)
        else:
            extra, sizes = b"", (len(packed), len(data))
        body += (
            struct.pack(
                "<IHHHHHIIIHH",
                0x04034B50,
                45 if zip64 else 20,
                0,
                method,
                0,
                0,
                crc,
                sizes[0],
                sizes[1],
                len(name),
                len(extra),
            )
            + name
            + extra
            + packed
        )
        made_by = (3 << 8 | 20) if mode is not None else 20
        attrs = (mode << 16) if mode is not None else 0
        cextra = extra
        coffset = offset
        if zip64:
            cextra = struct.pack("<HHQQQ", 1, 24, len(data), len(packed), offset)
            coffset = 0xFFFFFFFF
        central += (
            struct.pack(
                "<IHHHHHHIIIHHHHHII",
                0x02014B50,
                made_by,
                45 if zip64 else 20,
                0,
                method,
                0,
                0,
                crc,
                sizes[0],
                sizes[1],
                len(name),
                len(cextra),
                0,
                0,
                0,
                attrs,
                coffset,
            )
            + name
            + cextra
        )
    cd_offset, n = len(body), len(items)
    tail = b""
    if zip64:
        eocd64_at = cd_offset + len(central)
        tail += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, n, n, len(central), cd_offset)
        tail += struct.pack("<IIQI", 0x07064B50, 0, eocd64_at, 1)
        tail += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, len(comment))
    else:
        tail += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, n, n, len(central), cd_offset, len(comment))
    return body + central + tail + comment


text = b"natives for the game\n" * 4
write(
    "zip_reader",
    "methods.zip",
    zip_archive(
        [
            ("stored.txt", text, 0, None),
            ("deflate.txt", text, 8, None),
            ("bzip2.txt", text, 12, None),
            ("xz.txt", text, 95, None),
            ("zstd.txt", text, 93, None),
        ]
    ),
)
write("zip_reader", "zip64.zip", zip_archive([("lib/native.so", text, 8, None)], zip64=True))
write(
    "zip_reader",
    "unix.zip",
    zip_archive(
        [("bin/", b"", 0, 0o40755), ("bin/java", b"#!/bin/sh\n", 0, 0o100755), ("bin/link", b"java", 0, 0o120777)],
        comment=b"made by hand",
    ),
)
write("zip_reader", "empty.zip", zip_archive([]))

# --- launch records ---

mod = {
    "id": "m1",
    "filename": "a.jar",
    "downloadUrl": "https://x.invalid/a.jar",
    "filePath": None,
    "targetPath": "mods/a.jar",
    "source": "url",
    "enabled": True,
    "optional": False,
    "type": "mod",
}
modpack = {
    "id": "p",
    "name": "Pack",
    "title": None,
    "updatedAt": "2024-01-01",
    "mcVersion": "1.21.1",
    "loader": "fabric",
    "javaVersion": "21",
}
write("records", "modpack.json", json.dumps({"modpack": modpack, "mods": [mod]}))
write("records", "modpack_arrays.json", json.dumps([list(modpack.values()), [list(mod.values())]]))
write("records", "manifest.json", json.dumps({"versions": [{"id": "1.21.1", "url": "https://x.invalid/v.json"}]}))
mc = {
    "resolutionWidth": 854,
    "resolutionHeight": 480,
    "fullscreen": False,
    "autoConnect": True,
    "allowUserMods": False,
}
java = {"ramMin": 1024, "ramMax": 4096, "jvmArgs": "-XX:+UseG1GC"}
launcher = {"gameDirectory": "C:\\Games\\Hollowfen"}
write(
    "records",
    "launch_args.json",
    json.dumps(
        {
            "apiBase": "https://x.invalid",
            "enabledOptionalMods": ["m2"],
            "selectedModpackId": "p",
            "mcSettings": mc,
            "javaSettings": java,
            "launcherSettings": launcher,
        }
    ),
)
write("records", "settings_array.json", json.dumps([854, 480, True, False, True]))

# --- account file ---

account = {
    "uuid": "0123456789abcdef0123456789abcdef",
    "name": "Ana",
    "type": "microsoft",
    "skin_url": None,
    "skin_model": "slim",
    "cape_url": None,
    "capes": [{"id": "c1", "alias": "Cape", "url": "https://x.invalid/c.png"}],
    "active_cape_id": "c1",
    "ms_refresh_token": "vtp1:AAAA",
    "mc_access_token": "plain-old-token",
}
write("accounts", "accounts.json", json.dumps({"accounts": [account], "active_account": account["uuid"]}))
write(
    "accounts",
    "array_form.json",
    json.dumps(
        {
            "accounts": [["u2", "Bo", "offline", None, None, None, [["c", "a", "u"]], None, None, None]],
            "active_account": "u2",
        }
    ),
)
write("accounts", "not_a_list.json", json.dumps({"accounts": {"uuid": "x"}, "active_account": 5}))

# --- log splitter (first byte: piece size) ---

write("log_splitter", "lines.txt", b"\x03[12:00:01] [main/INFO]: Loading\r\n  \t\n[12:00:02] done\npartial")
write("log_splitter", "unicode.txt", b"\x05\xe3\x80\x80espacio\xc2\xa0\n\xe2\x80\xa8l\xc3\xadnea\n")
write("log_splitter", "broken.txt", b"\x02good\nbad \xff\xfe line\nafter\n\xe2\x82")

# --- Discord reply frames (opcode, length, payload) ---


def frame(opcode, payload, length=None):
    payload = payload.encode() if isinstance(payload, str) else payload
    return struct.pack("<II", opcode, len(payload) if length is None else length) + payload


write("discord_frame", "ready.bin", frame(1, json.dumps({"cmd": "DISPATCH", "evt": "READY", "data": {"v": 1}})))
write("discord_frame", "too_long.bin", frame(1, "{}", 0x10001))
write("discord_frame", "cut.bin", frame(2, '{"code":4000}', 40))
write("discord_frame", "not_utf8.bin", frame(1, b'{"a":"\xc3"}'))

# --- download answers (one per connection, separated by a line "=====") ---

SEP = "\n=====\n"


def answer(status, headers, body=""):
    head = f"HTTP/1.1 {status}\r\n" + "".join(f"{k}: {v}\r\n" for k, v in headers) + "\r\n"
    return head + body


write("download_answer", "whole.txt", answer("200 OK", [("Content-Length", "10")], "0123456789"))
write(
    "download_answer",
    "cut_then_resumed.txt",
    SEP.join(
        [
            answer("200 OK", [("Content-Length", "10"), ("ETag", '"v1"')], "01234"),
            answer(
                "206 Partial Content",
                [("Content-Range", "bytes 5-9/10"), ("Content-Length", "5"), ("ETag", '"v1"')],
                "56789",
            ),
        ]
    ),
)
write(
    "download_answer",
    "unasked_partial.txt",
    answer("206 Partial Content", [("Content-Range", "bytes 5-9/10")], "56789"),
)
write(
    "download_answer",
    "range_refused.txt",
    SEP.join(
        [
            answer("200 OK", [("Content-Length", "8"), ("Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT")], "abc"),
            answer("416 Range Not Satisfiable", [("Content-Range", "bytes */8")]),
            answer("200 OK", [("Content-Length", "8")], "abcdefgh"),
        ]
    ),
)
write(
    "download_answer", "chunked.txt", answer("200 OK", [("Transfer-Encoding", "chunked")], "4\r\nabcd\r\n0\r\n\r\n")
)
write(
    "download_answer",
    "redirect.txt",
    SEP.join(
        [
            answer("302 Found", [("Location", "/elsewhere"), ("Content-Length", "0")]),
            answer("200 OK", [], "no length, ends at close"),
        ]
    ),
)
# A validator that is not UTF-8 (it once ended the launcher).
write("download_answer", "odd_validator.txt", b'HTTP/1.1 200 OK\r\nContent-Length: 10\r\nETag: "v\xf4"\r\n\r\n01234')
write("download_answer", "not_found.txt", answer("404 Not Found", [("Content-Length", "3")], "no!"))
