"""The server API's advertisement banner, as the main page shows it.

    GET /server/ad[?t=ms]    the banner picture (PNG, 600 x 150)
    GET /server/ad/link      the banner's link address, plain text

World state: "ad_link" (text answered by /ad/link; default the stand-in
shop page of site.py), "ad_missing" (true: the picture answers 404). Once the
operator area has saved a banner (_server_operator.py), that one is answered.
"""

from worldlib import bytes_response, text_response

import base64

from services import _pictures
from services import _server_operator as operator

PREFIX = "/server/ad"


def banner():
    def pixel(x, y):
        edge = x < 4 or y < 4 or x >= 596 or y >= 146
        if edge:
            return (245, 158, 11, 255)
        t = x / 600
        stripe = 18 if ((x + y) // 24) % 2 else 0
        return (int(60 + 120 * t) + stripe, 30 + stripe, int(140 - 60 * t), 255)

    return _pictures.png(600, 150, pixel)


def handle(req, world):
    if req.method != "GET":
        return None
    saved = operator.saved_ad(world)
    if saved is not None:
        if req.path == "/":
            image = saved["image"]
            return bytes_response(base64.b64decode(image), content_type="image/png") if image else None
        if req.path == "/link":
            return text_response(saved["redirectUrl"])
        return None
    if req.path == "/":
        if world.state.get("ad_missing"):
            return None
        return bytes_response(banner(), content_type="image/png")
    if req.path == "/link":
        link = world.state.get("ad_link", req.url_base + "/site/tienda")
        return text_response(link)
    return None
