"""The Microsoft account OAuth service of the desktop sign-in.

    {WORLD_URL}/ms-login                     VANTORINE_MS_LOGIN_URL
    GET  /oauth20_authorize.srf   a sign-in page that goes on (by itself) to the
                                  desktop redirect address with ?code=... or an error
    GET  /oauth20_desktop.srf     the blank redirect page
    POST /oauth20_token.srf       the authorization-code and refresh-token grants

State (POST /_control/state):
    "signin_authorize_error": "access_denied"  the authorize page redirects with
                              ?error=<it>&error_description=... instead of a code
    "signin_authorize_mode":  "page" (default: an HTML page that navigates on)
                              or "redirect" (a 302 straight to the redirect address)
    "signin_no_refresh_token": true  token answers carry no refresh_token
    "signin_refused_refresh": [tokens]  refresh tokens the endpoint refuses (400)
Any code the authorize page issued, and any refresh token carrying the marker
and not refused, is accepted.
"""

import html
import json
import urllib.parse

from services import _signin_tokens as tokens
from worldlib import Response, json_response, text_response

PREFIX = "/ms-login"
CLIENT_ID = "00000000402b5328"
SCOPE = "XboxLive.signin XboxLive.offline_access"


def _redirect_address(req):
    return req.url_base + PREFIX + "/oauth20_desktop.srf"


def _authorize(req, world):
    q = {k: v[0] for k, v in req.query.items()}
    if (
        q.get("client_id") != CLIENT_ID
        or q.get("response_type") != "code"
        or q.get("redirect_uri") != _redirect_address(req)
        or q.get("scope") != SCOPE
    ):
        return text_response("bad authorize request", 400)
    error = world.state.get("signin_authorize_error")
    if error:
        target = (
            _redirect_address(req)
            + "?"
            + urllib.parse.urlencode({"error": error, "error_description": "The user has denied access."})
        )
    else:
        target = (
            _redirect_address(req) + "?" + urllib.parse.urlencode({"code": tokens.issue(world, "code"), "lc": "1033"})
        )
    if world.state.get("signin_authorize_mode") == "redirect":
        return Response(302, b"", {"Location": target})
    page = (
        "<!doctype html><html><head><title>Sign in</title></head><body>"
        "<p>Stand-in Microsoft sign-in</p>"
        f'<a id="go" href="{html.escape(target)}">Continue</a>'
        f"<script>setTimeout(function(){{location.href={json.dumps(target)};}},200);</script>"
        "</body></html>"
    )
    return Response(200, page.encode("utf-8"), content_type="text/html; charset=utf-8")


def _grant_answer(world, refresh_token=None):
    body = {
        "token_type": "bearer",
        "expires_in": 3600,
        "scope": SCOPE,
        "access_token": tokens.issue(world, "msat"),
        "user_id": "stand-in-user",
    }
    if not world.state.get("signin_no_refresh_token"):
        body["refresh_token"] = tokens.issue(world, "msrt")
    return json_response(body)


def _token(req, world):
    if req.headers.get("Content-Type", "") != "application/x-www-form-urlencoded":
        return json_response({"error": "invalid_request"}, 400)
    form = req.form()
    f = {k: v[0] for k, v in form.items()}
    if f.get("client_id") != CLIENT_ID or f.get("scope") != SCOPE:
        return json_response({"error": "invalid_client"}, 400)
    grant = f.get("grant_type")
    if grant == "authorization_code":
        if f.get("redirect_uri") != _redirect_address(req) or not tokens.issued(world, "code", f.get("code")):
            return json_response(
                {"error": "invalid_grant", "error_description": "The provided value for 'code' is not valid."}, 400
            )
        return _grant_answer(world)
    if grant == "refresh_token":
        rt = f.get("refresh_token", "")
        if tokens.MARKER not in rt or rt in world.state.get("signin_refused_refresh", []):
            return json_response(
                {"error": "invalid_grant", "error_description": "The refresh token has expired."}, 400
            )
        return _grant_answer(world)
    return json_response({"error": "unsupported_grant_type"}, 400)


def handle(req, world):
    if req.method == "GET" and req.path == "/oauth20_authorize.srf":
        return _authorize(req, world)
    if req.method == "GET" and req.path == "/oauth20_desktop.srf":
        return Response(200, b"<!doctype html><html><body></body></html>", content_type="text/html; charset=utf-8")
    if req.method == "POST" and req.path == "/oauth20_token.srf":
        return _token(req, world)
    return None
