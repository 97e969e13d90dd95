"""The public avatar service: a player's face as a picture.

    GET /avatars/avatar/<name>     a 64 x 64 PNG face, the same for the same name
"""

from worldlib import bytes_response

from services import _pictures

PREFIX = "/avatars"


def handle(req, world):
    if req.method != "GET" or not req.path.startswith("/avatar/"):
        return None
    name = req.path[len("/avatar/") :].strip("/") or "steve"
    at = _pictures.face(_pictures.seed_of(name))
    return bytes_response(_pictures.png(64, 64, lambda x, y: at(x // 8, y // 8)), content_type="image/png")
