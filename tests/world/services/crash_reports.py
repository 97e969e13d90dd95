"""The crash-report service (Sentry's envelope endpoint).

    DSN http://<key>@127.0.0.1:<port>/crash/<project>
    POST /api/<project>/envelope/   an envelope; answered {"id": <event id>}

Envelopes are kept in the request log; state "crash_reports_status" makes
the service answer that status instead.
"""

import json

from worldlib import json_response, text_response

PREFIX = "/crash"


def handle(req, world):
    parts = req.path.strip("/").split("/")
    if req.method != "POST" or len(parts) != 3 or parts[0] != "api" or parts[2] != "envelope":
        return None
    status = world.state.get("crash_reports_status")
    if status:
        return text_response("refused", int(status))
    first = req.body.split(b"\n", 1)[0]
    try:
        event_id = json.loads(first or b"{}").get("event_id", "")
    except ValueError:
        return text_response("bad envelope", 400)
    return json_response({"id": event_id})
