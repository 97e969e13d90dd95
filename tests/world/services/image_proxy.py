"""The public image proxy, for pictures of the Minecraft texture host.

    GET /imgproxy/?url=textures.minecraft.net/texture/<id>   a 64 x 64 skin PNG,
                                                             or a 64 x 32 cape PNG for ids "cape..."

A skin is drawn from the address: its face (pixels 8 to 15 on both axes,
where the page crops it) differs per texture id. A skin the Minecraft services
took by upload (state "uploaded_textures": id -> Base64) is served as uploaded.
Any other address: 404.
"""

import base64

from worldlib import bytes_response

from services import _pictures

PREFIX = "/imgproxy"

TEXTURE_HOST = "textures.minecraft.net/"
TEXTURE_PATH = TEXTURE_HOST + "texture/"


def texture_url(texture_id):
    """The address the Minecraft services give for a texture, as the real ones do."""
    return "http://" + TEXTURE_PATH + texture_id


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


def cape(url):
    """The cape's front (texels 1..10 by 1..16, where the page crops it) in one shade, the rest darker."""
    front = _pictures.shade((150, 40, 50), _pictures.seed_of(url)) + (255,)
    back = (60, 20, 25, 255)
    return _pictures.png(64, 32, lambda x, y: front if 1 <= x < 11 and 1 <= y < 17 else back)


def handle(req, world):
    if req.method != "GET" or req.path != "/":
        return None
    url = req.query.get("url", [""])[0]
    if not url.startswith(TEXTURE_HOST):
        return None
    texture_id = url[len(TEXTURE_PATH) :] if url.startswith(TEXTURE_PATH) else ""
    uploaded = world.state.get("uploaded_textures", {}).get(texture_id)
    if uploaded is not None:
        body = base64.b64decode(uploaded)
    else:
        body = cape(url) if texture_id.startswith("cape") else skin(url)
    return bytes_response(body, content_type="image/png")
