"""The Minecraft services: login with Xbox, profile, skins, active cape.

    {WORLD_URL}/mc-services                         VANTORINE_MC_SERVICES_URL
    POST   /authentication/login_with_xbox  identityToken "XBL3.0 x=<uhs>;<xsts>"
    GET    /minecraft/profile               Bearer <Minecraft access token>
    POST   /minecraft/profile/skins         multipart: variant, file
    PUT    /minecraft/profile/capes/active  {"capeId": ...}
    DELETE /minecraft/profile/capes/active

Only Minecraft tokens this world issued open the profile (a stored token of an
earlier run gets 401). State (POST /_control/state):
    "signin_profile":   fields merged over the default profile (id, name, skins, capes)
    "signin_mc_tokens": extra Minecraft tokens accepted as valid
    "signin_skins_seen": (written) the uploads received: variant, filename,
                         content type and size of the file part
    "uploaded_textures": (written) texture id -> the uploaded file (Base64), which the
                         image proxy then serves at the new skin's address
"""

import base64
import copy
import email.parser
import email.policy

from services import _signin_tokens as tokens
from services.image_proxy import texture_url
from worldlib import json_response, text_response

PREFIX = "/mc-services"

DEFAULT_PROFILE = {
    "id": "0f4e2c1a9b8d4e7fa1b2c3d4e5f60718",
    "name": "Tester",
    # Texture host addresses, whose pictures the image proxy serves.
    "skins": [{"id": "s1", "state": "ACTIVE", "url": texture_url("skin-tester"), "variant": "CLASSIC"}],
    "capes": [
        {"id": "cape-1", "state": "INACTIVE", "url": texture_url("cape-migrator"), "alias": "Migrator"},
        {"id": "cape-2", "state": "ACTIVE", "url": texture_url("cape-vanilla"), "alias": "Vanilla"},
    ],
}


def _profile(world):
    with world.lock:
        p = world.state.get("signin_profile_live")
        if p is None:
            p = copy.deepcopy(DEFAULT_PROFILE)
            p.update(copy.deepcopy(world.state.get("signin_profile", {})))
            world.state["signin_profile_live"] = p
        return p


def _authorized(req, world):
    auth = req.headers.get("Authorization", "")
    if not auth.startswith("Bearer "):
        return False
    token = auth[len("Bearer ") :]
    return tokens.issued(world, "mcat", token) or token in world.state.get("signin_mc_tokens", [])


def _login_with_xbox(req, world):
    try:
        identity = req.json()["identityToken"]
    except (ValueError, KeyError, TypeError):
        return json_response({"errorMessage": "Invalid request"}, 400)
    prefix = "XBL3.0 x="
    uhs, _, xsts = identity[len(prefix) :].partition(";") if identity.startswith(prefix) else ("", "", "")
    if uhs != world.state.get("signin_uhs", "4817211922934712") or not tokens.issued(world, "xsts", xsts):
        return json_response({"path": "/authentication/login_with_xbox", "errorMessage": "Invalid app"}, 401)
    return json_response(
        {
            "username": "8f2c0a4e-stand-in",
            "roles": [],
            "access_token": tokens.issue(world, "mcat"),
            "token_type": "Bearer",
            "expires_in": 86400,
        }
    )


def _upload_skin(req, world):
    content_type = req.headers.get("Content-Type", "")
    raw = b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + req.body
    msg = email.parser.BytesParser(policy=email.policy.default).parsebytes(raw)
    if not msg.is_multipart():
        return json_response({"errorMessage": "not multipart"}, 400)
    parts = []
    for part in msg.iter_parts():
        parts.append(
            {
                "name": part.get_param("name", header="content-disposition"),
                "filename": part.get_filename(),
                "content_type": part.get("Content-Type"),
                "data": part.get_payload(decode=True) or b"",
            }
        )
    names = [p["name"] for p in parts]
    seen = {"names": names}
    if names == ["variant", "file"]:
        seen.update(
            variant=parts[0]["data"].decode("utf-8", "replace"),
            filename=parts[1]["filename"],
            content_type=parts[1]["content_type"],
            size=len(parts[1]["data"]),
            variant_content_type=parts[0]["content_type"],
        )
    with world.lock:
        world.state.setdefault("signin_skins_seen", []).append(seen)
    if names != ["variant", "file"]:
        return json_response({"errorMessage": "expected variant then file"}, 400)
    if seen["variant"].lower() not in ("classic", "slim"):
        return json_response({"path": "/minecraft/profile/skins", "errorMessage": "Invalid skin variant"}, 400)
    with world.lock:
        uploaded = world.state.setdefault("uploaded_textures", {})
        texture_id = f"skin-upload-{len(uploaded) + 1}"
        # Base64: the state is answered as JSON.
        uploaded[texture_id] = base64.b64encode(parts[1]["data"]).decode("ascii")
        p = _profile(world)
        p["skins"] = [
            {"id": "s-new", "state": "ACTIVE", "variant": seen["variant"].upper(), "url": texture_url(texture_id)}
        ]
        return json_response(copy.deepcopy(p))


def _set_cape(req, world, cape_id):
    with world.lock:
        p = _profile(world)
        if cape_id is not None and not any(c["id"] == cape_id for c in p["capes"]):
            return json_response(
                {"path": "/minecraft/profile/capes/active", "errorMessage": "profile does not own cape"}, 400
            )
        for c in p["capes"]:
            c["state"] = "ACTIVE" if c["id"] == cape_id else "INACTIVE"
        return json_response(copy.deepcopy(p))


def handle(req, world):
    if req.method == "POST" and req.path == "/authentication/login_with_xbox":
        return _login_with_xbox(req, world)
    if not req.path.startswith("/minecraft/profile"):
        return None
    if not _authorized(req, world):
        return text_response("", 401)
    if req.method == "GET" and req.path == "/minecraft/profile":
        return json_response(_profile(world))
    if req.method == "POST" and req.path == "/minecraft/profile/skins":
        return _upload_skin(req, world)
    if req.path == "/minecraft/profile/capes/active":
        if req.method == "DELETE":
            return _set_cape(req, world, None)
        if req.method == "PUT":
            try:
                cape_id = req.json()["capeId"]
            except (ValueError, KeyError, TypeError):
                return json_response({"errorMessage": "bad body"}, 400)
            return _set_cape(req, world, cape_id)
    return None
