"""Amazon Corretto's download host, serving a stand-in Windows JDK archive.

    {WORLD_URL}/corretto   is VANTORINE_CORRETTO_URL
    GET /downloads/latest/amazon-corretto-{v}-x64-windows-jdk.zip

The archive has one top folder (jdk{v}.0.5_11/) holding bin/javaw.exe, a
script that runs this machine's own Java with the arguments it was given,
so the whole launch can run here. World state:

    "corretto_missing":  versions answered 404 (like a version not offered)
    "corretto_flat":     true puts every file at the archive's top level
    "corretto_extra":    {entry name: text} added to the archive as is
    "corretto_links":    {entry name: target} added as Unix link entries
    "corretto_args_file": a path where javaw.exe writes the arguments it was
                         given, one a line, before it runs Java (tests read
                         the launch's command line there; nothing prints it)
    "corretto_fail_late": true adds a last entry (lib/late.bin, 256 KiB,
                         stored) whose final byte is changed after its CRC
                         was taken: every earlier file, javaw.exe included,
                         unpacks, then that entry fails its CRC check
"""

import hashlib
import io
import re
import shlex
import shutil
import struct
import zipfile

from worldlib import bytes_response, text_response

PREFIX = "/corretto"

PATH = re.compile(r"^/downloads/latest/amazon-corretto-([^/]+)-x64-windows-jdk\.zip$")


def java_script(args_file=None):
    java = shutil.which("java") or "java"
    record = f"printf '%s\\n' \"$@\" > {shlex.quote(args_file)}\n" if args_file else ""
    return f'#!/bin/sh\n{record}exec "{java}" "$@"\n'


def archive(world, version):
    top = "" if world.state.get("corretto_flat") else f"jdk{version}.0.5_11/"
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        if top:
            z.writestr(zipfile.ZipInfo(top), "")
        z.writestr(zipfile.ZipInfo(top + "bin/"), "")
        exe = zipfile.ZipInfo(top + "bin/javaw.exe")
        exe.external_attr = 0o100755 << 16
        exe.create_system = 3
        z.writestr(exe, java_script(world.state.get("corretto_args_file")), zipfile.ZIP_DEFLATED)
        z.writestr(top + "release", f'JAVA_VERSION="{version}"\n')
        z.writestr(top + "lib/modules.txt", "stand-in runtime\n" * 200)
        for name, text in (world.state.get("corretto_extra") or {}).items():
            z.writestr(zipfile.ZipInfo(name), text)
        for name, target in (world.state.get("corretto_links") or {}).items():
            link = zipfile.ZipInfo(name)
            link.external_attr = 0o120777 << 16
            link.create_system = 3
            z.writestr(link, target)
        late = None
        if world.state.get("corretto_fail_late"):
            z.writestr(top + "lib/late.bin", bytes(range(256)) * 1024, zipfile.ZIP_STORED)
            late = z.getinfo(top + "lib/late.bin")
    data = out.getvalue()
    if late is None:
        return data
    name_len, extra_len = struct.unpack("<HH", data[late.header_offset + 26 : late.header_offset + 30])
    last = late.header_offset + 30 + name_len + extra_len + late.compress_size - 1
    return data[:last] + bytes([data[last] ^ 0xFF]) + data[last + 1 :]


def handle(req, world):
    m = PATH.match(req.path)
    if req.method != "GET" or not m:
        return None
    version = m.group(1)
    if version in (world.state.get("corretto_missing") or []):
        return text_response("Not Found", 404)
    data = archive(world, version)
    # A validator, as the real host sends, so an interrupted download can resume.
    etag = '"%s"' % hashlib.sha1(data).hexdigest()[:16]
    return bytes_response(data, content_type="application/zip", headers={"ETag": etag})
