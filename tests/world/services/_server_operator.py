"""The server's operator API, under the server API's prefix (/server).

    GET    /api/auth/can-register           {"canRegister"}: true until an operator exists
    POST   /api/auth/sign-up/email          JSON email, password, name; sets the session
    POST   /api/auth/sign-in/email          JSON email, password; sets the session
    GET    /api/modpack/                    the operator's list (session)
    POST   /api/modpack/create              JSON title, javaVersion (session)
    GET    /api/modpack/ID                  {"modpack", "mods"} (session)
    PATCH  /api/modpack/ID                  JSON title, description, javaVersion, isNew | isDefault
    DELETE /api/modpack/ID
    POST   /api/modpack/ID/thumbnail        form thumbnail
    GET    /api/modpack/thumbnail/ID        an uploaded thumbnail (public; else server_api's picture)
    POST   /api/modpack/import              JSON filename, content (Base64 .mrpack), modpackId
    POST   /api/modpack/apply               JSON parsedData, modpackId
    POST   /api/modpack/mods/upload         form file, modpackId
    PATCH  /api/modpack/mods/FILE           JSON enabled | optional
    DELETE /api/modpack/mods/FILE
    GET    /api/ad, POST /api/ad            form redirectUrl, image (session)
    GET    /ad, /ad/link                    the banner's image and link (public)

Every answer carries credentialed CORS headers for an allowed page origin
(the launcher's vantorine://localhost and any http loopback origin, or the
list in state "operator_origins"); OPTIONS answers the preflight. The session
cookie is SameSite=None, so a page of another site (the launcher's own
scheme) sends it too; Secure only for loopback http pages (Chromium). State
(all under world.state["operator"], JSON throughout, files as Base64): users,
sessions, packs, files, thumbs, contents, ad. "operator_can_register" in the
state overrides the registration check.
"""

import base64
import copy
import email.parser
import email.policy
import hashlib
import io
import json
import os
import posixpath
import re
import secrets
import zipfile

from worldlib import bytes_response, empty_response, json_response, text_response

COOKIE = "vt_operator_session"
DEFAULT_ORIGINS = ("vantorine://localhost",)
LOOPBACK_ORIGIN = re.compile(r"^http://(127\.0\.0\.1|localhost)(:\d+)?$")


def _state(world):
    with world.lock:
        return world.state.setdefault(
            "operator",
            {
                "users": {},
                "sessions": {},
                "packs": [],
                "files": {},
                "thumbs": {},
                "ad": {"redirectUrl": "", "image": None},
                "next": 1,
            },
        )


def _next_id(st, kind):
    n = st["next"]
    st["next"] = n + 1
    return f"{kind}-{n}"


# ---- CORS and the session ----


def _allowed_origin(req, world):
    origin = req.headers.get("Origin")
    if not origin:
        return None
    allowed = world.state.get("operator_origins")
    if allowed is not None:
        return origin if origin in allowed else None
    return origin if origin in DEFAULT_ORIGINS or LOOPBACK_ORIGIN.match(origin) else None


def with_cors(req, world, resp):
    origin = _allowed_origin(req, world)
    if resp is not None and origin:
        resp.headers += [
            ("Access-Control-Allow-Origin", origin),
            ("Access-Control-Allow-Credentials", "true"),
            ("Vary", "Origin"),
        ]
    return resp


def _preflight(req, world):
    return empty_response(
        204,
        {
            "Access-Control-Allow-Methods": "GET, POST, PATCH, DELETE, OPTIONS",
            "Access-Control-Allow-Headers": req.headers.get("Access-Control-Request-Headers") or "Content-Type",
            "Access-Control-Max-Age": "0",
        },
    )


def _session_user(req, world):
    raw = req.headers.get("Cookie") or ""
    for part in raw.split(";"):
        name, _, value = part.strip().partition("=")
        if name == COOKIE:
            return _state(world)["sessions"].get(value)
    return None


def _open_session(req, world, email, body):
    token = secrets.token_hex(16)
    _state(world)["sessions"][token] = email
    # SameSite=None: the launcher's page is another site. The real server
    # speaks https and adds Secure; over this world's plain http the web
    # view's cookie store refuses a Secure cookie, while Chromium takes one
    # from loopback and refuses SameSite=None without it.
    cookie = f"{COOKIE}={token}; Path=/; HttpOnly; SameSite=None"
    if LOOPBACK_ORIGIN.match(req.headers.get("Origin") or ""):
        cookie += "; Secure"
    return json_response(body, 200, {"Set-Cookie": cookie})


def _hash(password, salt):
    return hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), bytes.fromhex(salt), 1000).hex()


def _fields(req, *names):
    try:
        body = req.json()
    except ValueError:
        return None
    if not isinstance(body, dict) or not all(isinstance(body.get(n), str) for n in names):
        return None
    return body


def _can_register(world):
    forced = world.state.get("operator_can_register")
    return bool(forced) if forced is not None else not _state(world)["users"]


def _sign_up(req, world):
    body = _fields(req, "email", "password", "name")
    if body is None:
        return json_response({"message": "Invalid body"}, 400)
    st = _state(world)
    with world.lock:
        if not _can_register(world):
            return json_response({"message": "Registration is closed"}, 403)
        if body["email"] in st["users"]:
            return json_response({"message": "User already exists"}, 422)
        salt = os.urandom(8).hex()
        st["users"][body["email"]] = {"name": body["name"], "salt": salt, "hash": _hash(body["password"], salt)}
    return _open_session(req, world, body["email"], {"user": {"email": body["email"], "name": body["name"]}})


def _sign_in(req, world):
    body = _fields(req, "email", "password")
    if body is None:
        return json_response({"message": "Invalid body"}, 400)
    user = _state(world)["users"].get(body["email"])
    if user is None or _hash(body["password"], user["salt"]) != user["hash"]:
        return json_response({"message": "Invalid email or password"}, 401)
    return _open_session(req, world, body["email"], {"user": {"email": body["email"], "name": user["name"]}})


# ---- forms ----


def _b64(data):
    # Files are kept as Base64 text, so the state stays JSON for /_control/state.
    return base64.b64encode(data).decode("ascii")


def _form(req):
    """{name: (filename, bytes)} of a multipart body; None when it is not one."""
    raw = b"Content-Type: " + (req.headers.get("Content-Type") or "").encode() + b"\r\n\r\n" + req.body
    msg = email.parser.BytesParser(policy=email.policy.default).parsebytes(raw)
    if not msg.is_multipart():
        return None
    out = {}
    for part in msg.iter_parts():
        name = part.get_param("name", header="content-disposition")
        if name:
            out[name] = (part.get_filename(), part.get_payload(decode=True) or b"")
    return out


# ---- modpacks ----


def _pack(world, pack_id):
    return next((p for p in _state(world)["packs"] if p["id"] == pack_id), None)


def _create(req, world):
    body = _fields(req, "title")
    if body is None or not body["title"].strip():
        return json_response({"message": "A title is needed"}, 400)
    st = _state(world)
    with world.lock:
        pack = {
            "id": _next_id(st, "pack"),
            "name": re.sub(r"[^a-z0-9]+", "-", body["title"].lower()).strip("-"),
            "title": body["title"],
            "description": "",
            "javaVersion": str(body.get("javaVersion") or "21"),
            "isDefault": False,
            "isNew": False,
            "thumbnail": None,
            "mcVersion": "1.20.1",
            "loader": "fabric",
            "version": "1.0.0",
        }
        st["packs"].append(pack)
        st["files"][pack["id"]] = []
    return json_response({"modpack": pack}, 201)


def _update(req, world, pack):
    try:
        body = req.json()
    except ValueError:
        return json_response({"message": "Invalid body"}, 400)
    with world.lock:
        if body.get("isDefault") is True:
            for p in _state(world)["packs"]:
                p["isDefault"] = p is pack
        for key in ("title", "description", "javaVersion", "isNew"):
            if key in body:
                pack[key] = body[key]
    return json_response({"modpack": pack})


def _delete(world, pack):
    st = _state(world)
    with world.lock:
        st["packs"].remove(pack)
        st["files"].pop(pack["id"], None)
        st["thumbs"].pop(pack["id"], None)
    return json_response({"ok": True})


def _thumbnail(req, world, pack):
    form = _form(req)
    if not form or "thumbnail" not in form:
        return json_response({"message": "No thumbnail"}, 400)
    with world.lock:
        _state(world)["thumbs"][pack["id"]] = _b64(form["thumbnail"][1])
        pack["thumbnail"] = f"{pack['id']}.png"
    return json_response({"ok": True})


# ---- pack files ----


def _target_for(filename):
    lower = filename.lower()
    if lower.endswith(".jar"):
        return "mods"
    if lower.endswith(".zip"):
        return "resourcepacks"
    return ""


def _add_file(world, pack_id, filename, target, source, sha1="", optional=False):
    st = _state(world)
    files = st["files"].setdefault(pack_id, [])
    # A file of the same name and place is replaced (a new pin, a new version).
    files[:] = [f for f in files if not (f["filename"] == filename and f["targetPath"] == target)]
    entry = {
        "id": _next_id(st, "file"),
        "filename": filename,
        "targetPath": target,
        "source": source,
        "type": "resourcepack" if target == "resourcepacks" else "mod",
        "enabled": True,
        "optional": optional,
        "sha1": sha1,
        "size": 0,
    }
    files.append(entry)
    return entry


def _upload(req, world):
    form = _form(req)
    if not form or "file" not in form or "modpackId" not in form:
        return json_response({"message": "file and modpackId are needed"}, 400)
    pack_id = form["modpackId"][1].decode("utf-8", errors="replace")
    filename = form["file"][0] or "upload.bin"
    if _pack(world, pack_id) is None:
        return _not_found("No such modpack")
    with world.lock:
        entry = _add_file(world, pack_id, filename, _target_for(filename), "server")
        entry["size"] = len(form["file"][1])
        _state(world).setdefault("contents", {})[entry["id"]] = _b64(form["file"][1])
    return json_response({"mod": entry})


def _file(world, file_id):
    for files in _state(world)["files"].values():
        for f in files:
            if f["id"] == file_id:
                return files, f
    return None, None


# ---- import ----


def _read_mrpack(content):
    """(index, override names) of a Base64 .mrpack, or an error text."""
    try:
        data = base64.b64decode(content, validate=True)
        with zipfile.ZipFile(io.BytesIO(data)) as z:
            index = json.loads(z.read("modrinth.index.json").decode("utf-8"))
            overrides = [n for n in z.namelist() if n.startswith("overrides/") and not n.endswith("/")]
    except (ValueError, KeyError, zipfile.BadZipFile) as e:
        return None, f"Not a Modrinth modpack file: {type(e).__name__}"
    if not isinstance(index, dict) or not isinstance(index.get("files", []), list):
        return None, "Not a Modrinth modpack index"
    return (index, overrides), None


def _index_files(index):
    out = []
    for f in index.get("files", []):
        path = str(f.get("path", ""))
        optional = (f.get("env") or {}).get("client") == "optional"
        out.append(
            {
                "filename": posixpath.basename(path),
                "targetPath": posixpath.dirname(path),
                "sha1": (f.get("hashes") or {}).get("sha1", ""),
                "optional": optional,
            }
        )
    return out


def _import(req, world):
    body = _fields(req, "filename", "content", "modpackId")
    if body is None:
        return json_response({"message": "filename, content and modpackId are needed"}, 400)
    read, error = _read_mrpack(body["content"])
    if error:
        return json_response({"message": error}, 400)
    index, overrides = read
    current = {
        f["filename"]: f for f in _state(world)["files"].get(body["modpackId"], []) if f["source"] == "modrinth"
    }
    incoming = {f["filename"]: f for f in _index_files(index)}
    diff = [{"type": "added", "filename": n} for n in incoming if n not in current]
    diff += [
        {"type": "updated", "filename": n}
        for n in incoming
        if n in current and current[n]["sha1"] != incoming[n]["sha1"]
    ]
    diff += [{"type": "removed", "filename": n} for n in current if n not in incoming]
    deps = index.get("dependencies") or {}
    loader = "fabric" if "fabric-loader" in deps else ("forge" if "forge" in deps else "vanilla")
    preview = {
        "name": index.get("name", ""),
        "version": index.get("versionId", ""),
        "mcVersion": deps.get("minecraft", ""),
        "loader": loader,
    }
    return json_response({"diff": diff, "preview": preview, "parsedData": {"index": index, "overrides": overrides}})


def _apply(req, world):
    try:
        body = req.json()
        index = body["parsedData"]["index"]
        pack_id = body["modpackId"]
    except (ValueError, KeyError, TypeError):
        return json_response({"message": "parsedData and modpackId are needed"}, 400)
    pack = _pack(world, pack_id)
    if pack is None:
        return _not_found("No such modpack")
    with world.lock:
        files = _state(world)["files"].setdefault(pack_id, [])
        files[:] = [f for f in files if f["source"] != "modrinth"]
        for f in _index_files(index):
            _add_file(world, pack_id, f["filename"], f["targetPath"], "modrinth", f["sha1"], f["optional"])
        deps = index.get("dependencies") or {}
        pack["mcVersion"] = deps.get("minecraft", pack["mcVersion"])
        pack["version"] = index.get("versionId", pack["version"])
        if "fabric-loader" in deps:
            pack["loader"] = "fabric"
    return json_response({"ok": True})


# ---- advertisement ----


def saved_ad(world):
    """The banner the operator saved ({"redirectUrl", "image"}), or None before any."""
    ad = _state(world)["ad"]
    return ad if ad["image"] or ad["redirectUrl"] else None


def _save_ad(req, world):
    form = _form(req)
    if form is None or "redirectUrl" not in form:
        return json_response({"message": "redirectUrl is needed"}, 400)
    ad = _state(world)["ad"]
    with world.lock:
        ad["redirectUrl"] = form["redirectUrl"][1].decode("utf-8", errors="replace")
        if "image" in form:
            ad["image"] = _b64(form["image"][1])
    return json_response({"ok": True})


# ---- routing ----


def _not_found(message):
    return json_response({"message": message}, 404)


def _public(req, world):
    if req.method != "GET":
        return None
    if req.path == "/api/auth/can-register":
        return json_response({"canRegister": _can_register(world)})
    if req.path.startswith("/api/modpack/thumbnail/"):
        # An operator's upload; the public list's packs get their picture from server_api.
        image = _state(world)["thumbs"].get(req.path[len("/api/modpack/thumbnail/") :])
        return bytes_response(base64.b64decode(image), content_type="image/png") if image else None
    if req.path == "/ad":
        image = _state(world)["ad"]["image"]
        return bytes_response(base64.b64decode(image), content_type="image/png") if image else _not_found("No image")
    if req.path == "/ad/link":
        return text_response(_state(world)["ad"]["redirectUrl"])
    return None


def _operator(req, world):
    m, path = req.method, req.path
    if m == "GET" and path == "/api/modpack/":
        return json_response({"modpacks": copy.deepcopy(_state(world)["packs"])})
    if m == "POST" and path == "/api/modpack/create":
        return _create(req, world)
    if m == "POST" and path == "/api/modpack/import":
        return _import(req, world)
    if m == "POST" and path == "/api/modpack/apply":
        return _apply(req, world)
    if m == "POST" and path == "/api/modpack/mods/upload":
        return _upload(req, world)
    if path.startswith("/api/modpack/mods/"):
        files, f = _file(world, path[len("/api/modpack/mods/") :])
        if f is None:
            return _not_found("No such file")
        with world.lock:
            if m == "PATCH":
                body = req.json()
                for key in ("enabled", "optional"):
                    if isinstance(body.get(key), bool):
                        f[key] = body[key]
                return json_response({"mod": f})
            if m == "DELETE":
                files.remove(f)
                return json_response({"ok": True})
        return None
    if path == "/api/ad":
        if m == "GET":
            return json_response({"redirectUrl": _state(world)["ad"]["redirectUrl"]})
        if m == "POST":
            return _save_ad(req, world)
        return None
    match = re.fullmatch(r"/api/modpack/([^/]+)(/thumbnail)?", path)
    if not match:
        return None
    pack = _pack(world, match.group(1))
    if pack is None:
        return _not_found("No such modpack")
    if match.group(2):
        return _thumbnail(req, world, pack) if m == "POST" else None
    if m == "GET":
        files = [{k: v for k, v in f.items() if k != "sha1"} for f in _state(world)["files"].get(pack["id"], [])]
        return json_response({"modpack": pack, "mods": files})
    if m == "PATCH":
        return _update(req, world, pack)
    if m == "DELETE":
        return _delete(world, pack)
    return None


def handle(req, world):
    """The answer to an operator or auth request, or None for the other routes."""
    path = req.path
    if req.method == "OPTIONS":
        return with_cors(req, world, _preflight(req, world))
    if path == "/api/auth/sign-up/email" and req.method == "POST":
        return with_cors(req, world, _sign_up(req, world))
    if path == "/api/auth/sign-in/email" and req.method == "POST":
        return with_cors(req, world, _sign_in(req, world))
    public = _public(req, world)
    if public is not None:
        return with_cors(req, world, public)
    if path in ("/api/modpack/list", "/api/modpack/info") or path.startswith(
        ("/api/modpack/files/", "/api/modpack/thumbnail/")
    ):
        return None
    if not (path.startswith("/api/modpack/") or path == "/api/ad"):
        return None
    if _session_user(req, world) is None:
        return with_cors(req, world, json_response({"message": "Unauthorized"}, 401))
    return with_cors(req, world, _operator(req, world) or _not_found("Not found"))
