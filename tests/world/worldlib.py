"""Answers that service modules of the stand-in world hand back.

A handler returns one of these (or None for 404). The world applies ranges,
scripted faults and the wire format; handlers only say what to answer.
"""

import hashlib
import json


class Response:
    """One answer: status, headers (list of pairs), body bytes.

    ranged: a Range header of the request is honoured (206/416) unless the
    route is scripted with "ignore_range".
    chunked: sent with Transfer-Encoding: chunked, so no Content-Length.
    """

    def __init__(self, status=200, body=b"", headers=None, content_type=None, ranged=False, chunked=False):
        self.status = int(status)
        self.body = body if isinstance(body, bytes) else str(body).encode("utf-8")
        self.headers = list((headers or {}).items()) if isinstance(headers, dict) else list(headers or [])
        if content_type and not any(k.lower() == "content-type" for k, _ in self.headers):
            self.headers.append(("Content-Type", content_type))
        self.ranged = ranged
        self.chunked = chunked

    def header(self, name):
        for k, v in reversed(self.headers):
            if k.lower() == name.lower():
                return v
        return None


def json_response(obj, status=200, headers=None):
    return Response(status, json.dumps(obj).encode("utf-8"), headers, "application/json")


def bytes_response(data, status=200, content_type="application/octet-stream", headers=None, chunked=False):
    # Like the real file hosts, a whole body names its version, so a
    # download cut short can be resumed against the same bytes.
    if status == 200:
        given = dict(headers or {})
        if not any(k.lower() == "etag" for k in given):
            given["ETag"] = '"%s"' % hashlib.sha1(data).hexdigest()[:16]
        headers = given
    return Response(status, data, headers, content_type, ranged=(status == 200), chunked=chunked)


def text_response(text, status=200, content_type="text/plain; charset=utf-8", headers=None):
    return Response(status, text.encode("utf-8"), headers, content_type)


def redirect(location, status=302):
    return Response(status, b"", {"Location": location})


def empty_response(status=204, headers=None):
    return Response(status, b"", headers)
