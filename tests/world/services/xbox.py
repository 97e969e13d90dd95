"""Xbox Live user authentication and XSTS authorization.

    {WORLD_URL}/xbox        VANTORINE_XBL_AUTH_URL and VANTORINE_XSTS_URL
    POST /user/authenticate   RpsTicket "d=<Microsoft access token>" -> Xbox Live token
    POST /xsts/authorize      UserTokens [<Xbox Live token>] -> XSTS token

State (POST /_control/state):
    "signin_uhs":        the user hash (default "4817211922934712")
    "signin_xbl_no_xui": true  the Xbox Live answer has an empty xui list
    "signin_no_xbox":    true  XSTS refuses with XErr 2148916233 (no Xbox profile)
"""

from services import _signin_tokens as tokens
from worldlib import json_response, text_response

PREFIX = "/xbox"


def _json_body(req):
    try:
        return req.json()
    except ValueError:
        return None


def _answer(world, kind, xui):
    return json_response(
        {
            "IssueInstant": "2026-12-16T01:00:00.0000000Z",
            "NotAfter": "2026-12-30T01:00:00.0000000Z",
            "Token": tokens.issue(world, kind),
            "DisplayClaims": {"xui": xui},
        }
    )


def _uhs(world):
    return world.state.get("signin_uhs", "4817211922934712")


def _user_authenticate(req, world):
    body = _json_body(req)
    try:
        props = body["Properties"]
        ticket = props["RpsTicket"]
        ok = (
            body["RelyingParty"] == "http://auth.xboxlive.com"
            and body["TokenType"] == "JWT"
            and props["AuthMethod"] == "RPS"
            and props["SiteName"] == "user.auth.xboxlive.com"
        )
    except (TypeError, KeyError):
        return text_response("", 400)
    if not ok:
        return text_response("", 400)
    if not ticket.startswith("d=") or not tokens.issued(world, "msat", ticket[2:]):
        return text_response("", 401)
    xui = [] if world.state.get("signin_xbl_no_xui") else [{"uhs": _uhs(world)}]
    return _answer(world, "xbl", xui)


def _xsts_authorize(req, world):
    body = _json_body(req)
    try:
        props = body["Properties"]
        user_tokens = props["UserTokens"]
        ok = (
            body["RelyingParty"] == "rp://api.minecraftservices.com/"
            and body["TokenType"] == "JWT"
            and props["SandboxId"] == "RETAIL"
            and len(user_tokens) == 1
        )
    except (TypeError, KeyError):
        return text_response("", 400)
    if not ok:
        return text_response("", 400)
    if not tokens.issued(world, "xbl", user_tokens[0]):
        return text_response("", 401)
    if world.state.get("signin_no_xbox"):
        return json_response(
            {
                "Identity": "0",
                "XErr": 2148916233,
                "Message": "",
                "Redirect": "https://start.ui.xboxlive.com/CreateAccount",
            },
            401,
        )
    return _answer(world, "xsts", [{"uhs": _uhs(world)}])


def handle(req, world):
    if req.method == "POST" and req.path == "/user/authenticate":
        return _user_authenticate(req, world)
    if req.method == "POST" and req.path == "/xsts/authorize":
        return _xsts_authorize(req, world)
    return None
