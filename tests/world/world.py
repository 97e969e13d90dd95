#!/usr/bin/env python3
"""The stand-in world: one HTTP server on 127.0.0.1 that plays every outside
service for the tests and the offline demo.

    python3 tests/world/world.py [--port 0] [--fixtures DIR]

The first line on standard output is WORLD_URL=http://127.0.0.1:PORT. Each
module in services/ serves one path prefix; /static/ serves the fixtures
folder; /_control/ lets a test reset the world, script faults and read the
request log. See README.md.
"""

import argparse
import hashlib
import importlib.util
import json
import os
import socket
import sys
import threading
import time
import traceback
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import worldlib  # noqa: E402
from worldlib import Response  # noqa: E402


class Request:
    def __init__(self, method, full_path, path, query, headers, body, url_base):
        self.method = method
        self.full_path = full_path  # with the service prefix, without the query
        self.path = path  # after the service prefix
        self.query = query  # dict of lists
        self.headers = headers  # case-insensitive (email.message.Message)
        self.body = body
        self.url_base = url_base

    def json(self):
        return json.loads(self.body.decode("utf-8"))

    def form(self):
        return urllib.parse.parse_qs(self.body.decode("utf-8"), keep_blank_values=True)


class World:
    def __init__(self, fixtures):
        self.lock = threading.RLock()
        self.state = {}
        self.fixtures = fixtures
        self.url_base = ""
        self.services = []  # (prefix, module), longest prefix first
        self.scripts = []
        self.log = []

    def load_services(self):
        folder = os.path.join(HERE, "services")
        if not os.path.isdir(folder):
            return
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".py") or name.startswith("_"):
                continue
            spec = importlib.util.spec_from_file_location("world_service_" + name[:-3], os.path.join(folder, name))
            module = importlib.util.module_from_spec(spec)
            spec.loader.exec_module(module)
            prefix = getattr(module, "PREFIX", None)
            if not prefix or not hasattr(module, "handle"):
                print(f"world: {name} has no PREFIX or handle, skipped", file=sys.stderr)
                continue
            self.services.append((prefix.rstrip("/"), module))
        self.services.sort(key=lambda s: len(s[0]), reverse=True)

    def reset(self):
        with self.lock:
            self.state.clear()
            self.scripts.clear()
            self.log.clear()
            for _, module in self.services:
                hook = getattr(module, "reset", None)
                if hook:
                    hook(self)

    def take_script(self, method, path):
        """The first scripted fault for this request, its use counted."""
        with self.lock:
            for s in self.scripts:
                if s.get("method") and s["method"].upper() != method:
                    continue
                if "path" in s and s["path"] != path:
                    continue
                if "path_prefix" in s and not path.startswith(s["path_prefix"]):
                    continue
                if s.get("times") is not None:
                    if s["times"] <= 0:
                        continue
                    s["times"] -= 1
                return dict(s)
        return None

    def route(self, full_path):
        for prefix, module in self.services:
            if full_path == prefix or full_path.startswith(prefix + "/"):
                return module, full_path[len(prefix) :] or "/"
        return None, full_path


def parse_range(value, length):
    """(start, end) inclusive, "unsatisfiable", or None when not usable."""
    if not value or not value.startswith("bytes=") or "," in value:
        return None
    first, _, last = value[len("bytes=") :].strip().partition("-")
    try:
        if first == "":
            n = int(last)
            if n <= 0:
                return "unsatisfiable"
            return max(0, length - n), length - 1
        start = int(first)
        end = int(last) if last else length - 1
    except ValueError:
        return None
    if start >= length:
        return "unsatisfiable"
    if end < start:
        return None
    return start, min(end, length - 1)


def if_range_holds(resp, if_range):
    """An If-Range naming another version than this answer's asks for the whole body."""
    if if_range is None:
        return True
    return if_range in (resp.header("ETag"), resp.header("Last-Modified"))


def apply_range(resp, range_header, if_range=None):
    if not if_range_holds(resp, if_range):
        return resp
    r = parse_range(range_header, len(resp.body))
    if r is None:
        return resp
    if r == "unsatisfiable":
        return Response(416, b"", [("Content-Range", f"bytes */{len(resp.body)}")])
    start, end = r
    headers = [(k, v) for k, v in resp.headers]
    headers.append(("Content-Range", f"bytes {start}-{end}/{len(resp.body)}"))
    return Response(206, resp.body[start : end + 1], headers, chunked=resp.chunked)


ENDLESS_CAP = 32 * 1024 * 1024  # bytes an endless answer sends before it gives up


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "StandInWorld/1"
    # Head and body go out in separate writes; without this each answer on a
    # kept-alive connection waits for the client's delayed ACK (~40 ms).
    disable_nagle_algorithm = True

    def log_message(self, format, *args):  # quiet; the request log is the record
        pass

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            out = b""
            while True:
                size = int(self.rfile.readline().strip().split(b";")[0], 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return out
                out += self.rfile.read(size)
                self.rfile.readline()
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n else b""

    def handle_any(self):
        world = self.server.world
        parsed = urllib.parse.urlsplit(self.path)
        full_path = parsed.path
        query = urllib.parse.parse_qs(parsed.query, keep_blank_values=True)
        body = self.read_body()
        if full_path.startswith("/_control/"):
            return self.control(world, full_path, body)
        with world.lock:
            world.log.append(
                {
                    "method": self.command,
                    "path": full_path,
                    "query": query,
                    "headers": {k.lower(): v for k, v in self.headers.items()},
                    "body": body.decode("utf-8", errors="replace"),
                    "peer_port": self.client_address[1],
                }
            )
        script = world.take_script(self.command, full_path)
        if script and script.get("delay_ms"):
            time.sleep(script["delay_ms"] / 1000.0)
        if script and script.get("close"):
            # No answer at all: the connection ends before any head.
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        resp = None
        if script and "redirect" in script:
            resp = worldlib.redirect(script["redirect"], script.get("status", 302))
        elif script and ("status" in script or "body" in script):
            resp = Response(
                script.get("status", 200), script.get("body", ""), content_type="text/plain; charset=utf-8"
            )
            resp.ranged = False
        else:
            req = Request(self.command, full_path, "", query, self.headers, body, world.url_base)
            try:
                resp = self.dispatch(world, req)
            except Exception:
                text = traceback.format_exc()
                print(text, file=sys.stderr)
                resp = worldlib.text_response(text, 500)
        if script and script.get("changed_body"):
            # The same length, other bytes, under the handler's own headers:
            # a host whose validator did not follow the change.
            resp.body = bytes(b ^ 0x5A for b in resp.body)
        if script and script.get("headers"):
            resp.headers.extend(script["headers"].items())
        if script and script.get("chunked"):
            resp.chunked = True
        if resp.ranged and not (script and script.get("ignore_range")):
            if_range = None if script and script.get("ignore_if_range") else self.headers.get("If-Range")
            resp = apply_range(resp, self.headers.get("Range"), if_range)
        if script and script.get("endless"):
            resp.chunked = True
            return self.send_endless(resp)
        self.send(resp, script.get("drop_after") if script else None, script.get("trickle") if script else None)

    def dispatch(self, world, req):
        if req.full_path.startswith("/static/"):
            return self.static(world, req.full_path[len("/static/") :])
        module, rest = world.route(req.full_path)
        if module is None:
            return worldlib.text_response("no service here", 404)
        req.path = rest
        resp = module.handle(req, world)
        return resp if resp is not None else worldlib.text_response("not found", 404)

    def static(self, world, rel):
        rel = urllib.parse.unquote(rel)
        parts = rel.split("/")
        if not world.fixtures or any(p in ("", ".", "..") or "\\" in p for p in parts):
            return worldlib.text_response("not found", 404)
        path = os.path.join(world.fixtures, *parts)
        if not os.path.isfile(path):
            return worldlib.text_response("not found", 404)
        with open(path, "rb") as f:
            data = f.read()
        # A changed file gets another validator, as on a real file host.
        etag = '"%s"' % hashlib.sha1(data).hexdigest()[:16]
        return worldlib.bytes_response(data, headers={"ETag": etag})

    def send(self, resp, drop_after=None, trickle=None):
        self.send_response(resp.status)
        names = {k.lower() for k, _ in resp.headers}
        # The page reads answers from its own origin (the launcher's scheme or
        # a test server): every answer allows the asking origin.
        origin = self.headers.get("Origin")
        if origin and "access-control-allow-origin" not in names:
            self.send_header("Access-Control-Allow-Origin", origin)
            self.send_header("Access-Control-Allow-Credentials", "true")
            self.send_header("Vary", "Origin")
        for k, v in resp.headers:
            self.send_header(k, v)
        if resp.ranged and "accept-ranges" not in names:
            self.send_header("Accept-Ranges", "bytes")
        no_body = self.command == "HEAD" or resp.status in (204, 304) or resp.status < 200
        if resp.chunked and not no_body:
            self.send_header("Transfer-Encoding", "chunked")
        elif "content-length" not in names:
            self.send_header("Content-Length", str(len(resp.body)))
        self.end_headers()
        if no_body:
            return
        body = resp.body
        if drop_after is not None:
            body = body[: int(drop_after)]
        if resp.chunked:
            step = 4096
            for i in range(0, len(body), step):
                piece = body[i : i + step]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            if drop_after is None:
                self.wfile.write(b"0\r\n\r\n")
        elif trickle:
            step = max(1, int(trickle.get("bytes", 1)))
            for i in range(0, len(body), step):
                self.wfile.write(body[i : i + step])
                self.wfile.flush()
                time.sleep(trickle.get("every_ms", 1000) / 1000.0)
        else:
            self.wfile.write(body)
        self.wfile.flush()
        if drop_after is not None:
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def send_endless(self, resp):
        """The body over and over, chunked, until the client stops reading.
        Capped, so a client that never stops cannot fill the disk."""
        self.send_response(resp.status)
        for k, v in resp.headers:
            if k.lower() != "content-length":
                self.send_header(k, v)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        piece = resp.body or b"x"
        sent = 0
        try:
            while sent < ENDLESS_CAP:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                sent += len(piece)
            self.wfile.flush()
        except OSError:
            pass
        with self.server.world.lock:  # how far the client read before it hung up
            self.server.world.state["endless_sent"] = self.server.world.state.get("endless_sent", 0) + sent
        # Never a last chunk: the answer does not end, it is cut.
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def control(self, world, path, body):
        try:
            data = json.loads(body.decode("utf-8")) if body else {}
        except ValueError as e:
            return self.send(worldlib.text_response(f"bad json: {e}", 400))
        op = path[len("/_control/") :]
        if op == "reset":
            world.reset()
            return self.send(worldlib.json_response({"ok": True}))
        if op == "script":
            items = data if isinstance(data, list) else [data]
            with world.lock:
                world.scripts.extend(dict(s) for s in items)
            return self.send(worldlib.json_response({"ok": True}))
        if op == "log":
            with world.lock:
                return self.send(worldlib.json_response(list(world.log)))
        if op == "state":
            with world.lock:
                if self.command == "POST":
                    world.state.update(data)
                return self.send(worldlib.json_response(world.state))
        if op == "fixtures":
            with world.lock:
                world.fixtures = data.get("dir") or None
            return self.send(worldlib.json_response({"ok": True}))
        return self.send(worldlib.text_response("unknown control", 404))

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = handle_any


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that gave up (a test of time-outs or dropped bodies) is not news.
        if isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            return
        super().handle_error(request, client_address)


def watch_parent(parent):
    # A test that crashed must not leave its world behind.
    while True:
        time.sleep(1)
        if os.getppid() != parent:
            os._exit(0)


# Where each of the core's outside services lives in this world: the core
# reads VANTORINE_<NAME>_URL; dev.sh and the C++ tests apply this one map.
CORE_SERVICES = {
    "MS_LOGIN": "/ms-login",
    "XBL_AUTH": "/xbox",
    "XSTS": "/xbox",
    "MC_SERVICES": "/mc-services",
    "MOJANG_META": "/mojang/meta",
    "MOJANG_ASSETS": "/mojang/assets",
    "FABRIC_META": "/fabric/meta",
    "FABRIC_MAVEN": "/fabric/maven",
    "CORRETTO": "/corretto",
    "SERVER_API": "/server",
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--fixtures", default=None)
    ap.add_argument(
        "--exit-with-parent", action="store_true", help="stop when the process that started the world ends"
    )
    ap.add_argument("--service-map", action="store_true", help="print NAME=PREFIX for every core service and exit")
    args = ap.parse_args()
    if args.service_map:
        for name, prefix in CORE_SERVICES.items():
            print(f"{name}={prefix}")
        return

    world = World(os.path.abspath(args.fixtures) if args.fixtures else None)
    world.load_services()
    world.reset()
    server = Server(("127.0.0.1", args.port), Handler)
    server.world = world
    world.url_base = f"http://127.0.0.1:{server.server_address[1]}"
    if args.exit_with_parent:
        threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    print(f"WORLD_URL={world.url_base}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
