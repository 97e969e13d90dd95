"""The launcher's update feed and its update, on the server's web API.

    GET  /server/api/update?version=V&target=T&arch=A   the feed
    GET  /server/api/update/files/setup.zip              the update: a ZIP holding
                                                         notes.txt and vantorine-setup.exe
    POST /server/api/update/ran                          the installer stand-in reports here

vantorine-setup.exe is a shell script standing in for the Windows installer:
when run it posts {"program": its own path, "args": [...]} to /ran, which
appends it to state "installer_runs". The ZIP is the same bytes on every
request of one world (its timestamps are fixed), so a test can sign it.

State (through /_control/state):

    "update_feed":      which answer the feed gives:
        "current"         (default) the running version itself, top-level url
        "newer"           "v0.1.9", under platforms["windows-x86_64"]
        "newer_build"     the running version with build metadata, "0.1.8+build.7"
        "none"            204, no content
        "broken"          200 with a body cut short ('{"version": "0.1.9",')
        "empty"           200 with an empty body
        "duplicate"       200 with "version" given twice
        "other_platform"  "0.1.7" with entries for other systems only
    "update_signature": the signature text the feed hands out (default "")
    "update_file":      the file name the feed points at (default "setup.zip")
"""

import io
import json
import zipfile

from worldlib import Response, bytes_response, empty_response, json_response, text_response

PREFIX = "/server/api/update"

INSTALLER = "vantorine-setup.exe"

# POSIX sh, then Python from the standard library: no other tool is assumed.
INSTALLER_SCRIPT = """#!/bin/sh
exec python3 - "$0" "$@" <<'PY'
import json, sys, urllib.request
record = {"program": sys.argv[1], "args": sys.argv[2:]}
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
request = urllib.request.Request("%(url)s/server/api/update/ran", data=json.dumps(record).encode(),
                                 headers={"Content-Type": "application/json"}, method="POST")
opener.open(request, timeout=10).read()
PY
"""


def reset(world):
    world.state.setdefault("installer_runs", [])


def setup_zip(url_base):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        notes = zipfile.ZipInfo("notes.txt", date_time=(2026, 12, 1, 10, 0, 0))
        z.writestr(notes, "Vantorine 0.1.9\n")
        exe = zipfile.ZipInfo(INSTALLER, date_time=(2026, 12, 1, 10, 0, 0))
        exe.external_attr = 0o100755 << 16
        exe.create_system = 3
        z.writestr(exe, INSTALLER_SCRIPT % {"url": url_base})
    return out.getvalue()


def feed(req, world):
    kind = world.state.get("update_feed", "current")
    current = (req.query.get("version") or ["0.1.8"])[0]
    url = req.url_base + PREFIX + "/files/" + world.state.get("update_file", "setup.zip")
    signature = world.state.get("update_signature", "")
    download = {"url": url, "signature": signature}
    common = {"notes": "Mejoras y correcciones", "pub_date": "2026-12-01T10:00:00Z"}
    if kind == "none":
        return empty_response(204)
    if kind == "broken":
        return Response(200, b'{"version": "0.1.9",', content_type="application/json")
    if kind == "empty":
        return Response(200, b"", content_type="application/json")
    if kind == "duplicate":
        body = '{"version": "0.1.9", "url": %s, "signature": %s, "version": "0.2.0"}' % (
            json.dumps(url),
            json.dumps(signature),
        )
        return Response(200, body, content_type="application/json")
    if kind == "newer":
        return json_response({"version": "v0.1.9", **common, "platforms": {"windows-x86_64": download}})
    if kind == "newer_build":
        return json_response({"version": current + "+build.7", **common, **download})
    if kind == "other_platform":
        return json_response(
            {"version": "0.1.7", **common, "platforms": {"linux-x86_64": download, "darwin-aarch64": download}}
        )
    return json_response({"version": current, **common, **download})


def handle(req, world):
    if req.method == "GET" and req.path == "/":
        return feed(req, world)
    if req.method == "GET" and req.path == "/files/setup.zip":
        return bytes_response(setup_zip(req.url_base))
    if req.method == "POST" and req.path == "/ran":
        with world.lock:
            world.state.setdefault("installer_runs", []).append(req.json())
        return json_response({"ok": True})
    if req.path.startswith("/files/"):
        return text_response("not found", 404)
    return None
