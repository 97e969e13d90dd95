"""The avatar service's skin pictures, for the skin selector.

    GET /avatars/skin/<name>    a 64 x 64 skin PNG, the same for the same name

Under the avatar service's prefix: the longer prefix takes only /skin/.
Answers carry Access-Control-Allow-Origin, since the page's 3D viewer reads
the pixels. State: "skin_names_refused" (names answered 404).
"""

import zlib

from services import _pictures
from worldlib import bytes_response, text_response

PREFIX = "/avatars/skin"

CORS = {"Access-Control-Allow-Origin": "*"}


def _tint(colour, seed, shift):
    return tuple(max(0, min(255, c + ((seed >> (shift + i * 3)) % 50) - 25)) for i, c in enumerate(colour)) + (255,)


def skin(name):
    """Head with a face, shirt, arms and trousers in the standard layout; outer layer empty."""
    seed = zlib.crc32(name.encode("utf-8"))
    face, hair = _tint((200, 150, 110), seed, 0), _tint((80, 50, 30), seed, 4)
    shirt, legs = _tint((40, 150, 170), seed, 8), _tint((50, 60, 140), seed, 12)
    eye = (40, 60, 200, 255)
    clear = (0, 0, 0, 0)

    def pixel(x, y):
        if y < 16:
            if x >= 32:
                return clear
            if y < 8 or not (8 <= x < 16):
                return hair if y < 8 or y < 10 else face
            fx, fy = x - 8, y - 8
            if fy < 2:
                return hair
            if fy == 4 and fx in (1, 6):
                return (255, 255, 255, 255)
            if fy == 4 and fx in (2, 5):
                return eye
            if fy == 6 and 2 <= fx <= 5:
                return (120, 60, 50, 255)
            return face
        if y < 32:
            if x < 16:
                return legs
            if x < 40:
                return shirt
            if x < 56:
                return face if y >= 28 else shirt
            return clear
        if y < 48:
            return clear
        if 16 <= x < 32:
            return legs
        if 32 <= x < 48:
            return face if y >= 60 else shirt
        return clear

    return _pictures.png(64, 64, pixel)


def handle(req, world):
    if req.method != "GET":
        return None
    name = req.path.strip("/")
    if not name or "/" in name:
        return None
    if name in world.state.get("skin_names_refused", []):
        return text_response("not found", 404, headers=CORS)
    return bytes_response(skin(name), content_type="image/png", headers=CORS)
