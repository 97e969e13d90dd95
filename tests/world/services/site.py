"""Stand-in pages for the addresses the page opens in the browser (the
server's web site, shop, Discord invitation, social and creator pages).

    GET /site/<anything>    a small HTML page naming the path
"""

import html

from worldlib import text_response

PREFIX = "/site"


def handle(req, world):
    if req.method != "GET":
        return None
    name = html.escape(req.path)
    return text_response(
        f"<!doctype html><title>Stand-in {name}</title><p>Stand-in page for {name}</p>",
        content_type="text/html; charset=utf-8",
    )
