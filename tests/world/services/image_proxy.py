"""The public image proxy, for skin pictures of the Minecraft texture host.

    GET /imgproxy/?url=textures.minecraft.net/texture/<id>   a 64 x 64 skin PNG

The skin is drawn from the address: its face (pixels 8 to 15 on both axes,
where the page crops it) differs per texture id. Any other address: 404.
"""

from worldlib import bytes_response

from services import _pictures

PREFIX = "/imgproxy"

TEXTURE_HOST = "textures.minecraft.net/"


def skin(url):
    at = _pictures.face(_pictures.seed_of(url))
    body = _pictures.shade((40, 120, 180), _pictures.seed_of(url) >> 3) + (255,)

    def pixel(x, y):
        if 8 <= x < 16 and 8 <= y < 16:
            return at(x - 8, y - 8)
        if y >= 16:
            return body
        return (0, 0, 0, 0)

    return _pictures.png(64, 64, pixel)


def handle(req, world):
    if req.method != "GET" or req.path != "/":
        return None
    url = req.query.get("url", [""])[0]
    if not url.startswith(TEXTURE_HOST):
        return None
    return bytes_response(skin(url), content_type="image/png")
