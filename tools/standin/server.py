#!/usr/bin/python3
"""The stand-in hosted application: a small HTTPS server on loopback.

It serves the demo and the test pages of the site folder (and of an optional overlay folder
that tests fill at run time), and it gives test pages a way to talk to the test driver:

  POST /__report?key=K         a page stores a JSON body under K (CORS open, so frames of any
                               origin can report)
  GET  /__reports?key=K&count=N&wait=S
                               the reports stored under K, as a JSON array; waits up to S
                               seconds until there are at least N (default 1)
  POST /__signal?key=K         the driver stores a JSON body under K ...
  GET  /__signal?key=K&wait=S  ... for which a page waits (204 when nothing came in time)
  POST /__control              {"start": "/path"} makes /korvalun answer with a redirect to
                               that path; {"start": null} gives the demo back
  POST /__control              {"answer": {"path": "/p", "status": 502, "headers": [[k, v]],
                               "body": "text", "hang": false}} makes /p answer exactly that
                               (no body: an empty answer; "length": N above the body's size
                               cuts the answer short); "hang": true accepts the request and
                               never answers it; "endless": R sends the body and then zeros
                               with no end promised, R bytes a second (0: as fast as it
                               goes), until the client goes or a minute or 2 GiB have passed;
                               "delay": S waits S seconds before answering, and then
                               reports under "answered /p";
                               {"answer": {"path": "/p"}} serves /p again
  POST any other path          a form sent there: its fields are stored as a report under
                               "POST /path" ({"fields": {name: value}}), and the answer is
                               the path's file (a canned answer first); a file whose name
                               ends in .post.html answers only a POST, as a form's handler
                               does: a GET of it is "not found"
  GET  /__health               200 once the server is listening
  GET  /__redirect?to=U&status=S
                               answers S (default 302) with Location U
  GET  /__refresh?to=U         answers an empty page with the header "Refresh: 0; url=U"
  GET  /__auth/P?realm=R       HTTP Basic authentication in front of P: 401 with a challenge
                               for realm R (default "KorvaLUN stand-in") unless the request
                               carries AUTH_USER and AUTH_PASSWORD, then P as it is served;
                               each signed-in request reports the user under "auth"

Paths are case-sensitive and served as they are: /korvalun and /korvalun/ both serve
site/korvalun/index.html without a redirect, so a test sees exactly the path it asked for.
No Content-Security-Policy is sent: the program must add none of its own, and a test page
must be able to see that.

Only the standard library is used, so the tests run with the system's Python alone.
"""

import argparse
import base64
import http.server
import json
import mimetypes
import os
import pathlib
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

HERE = pathlib.Path(__file__).resolve().parent
SOURCE_DIR = HERE.parent.parent
DEFAULT_ORIGIN = "https://127.0.0.1:47443"
LONGEST_WAIT = 60.0
# The one account /__auth/ lets in.
AUTH_USER = "tester"
AUTH_PASSWORD = "correct horse"


class Board:
    """Reports from pages and signals for pages, guarded by one condition variable."""

    def __init__(self):
        self._cond = threading.Condition()
        self._reports = {}
        self._signals = {}
        self.start_path = None
        self.answers = {}  # path -> canned answer (see /__control)

    def add_report(self, key, value):
        with self._cond:
            self._reports.setdefault(key, []).append(value)
            self._cond.notify_all()

    def reports(self, key, count, wait):
        deadline = time.monotonic() + wait
        with self._cond:
            while len(self._reports.get(key, [])) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self._cond.wait(left)
            return list(self._reports.get(key, []))

    def set_signal(self, key, value):
        with self._cond:
            self._signals[key] = value
            self._cond.notify_all()

    def set_answer(self, path, answer):
        with self._cond:
            if answer:
                self.answers[path] = answer
            else:
                self.answers.pop(path, None)
            self._cond.notify_all()

    def answer(self, path):
        with self._cond:
            return self.answers.get(path)

    def hold(self, path):
        """Blocks while path is set to hang: the request is accepted and never answered."""
        with self._cond:
            while (self.answers.get(path) or {}).get("hang"):
                self._cond.wait(1.0)

    def signal(self, key, wait):
        deadline = time.monotonic() + wait
        with self._cond:
            while key not in self._signals:
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._cond.wait(left)
            return self._signals[key]


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "KorvaLUN-standin/1"
    protocol_version = "HTTP/1.1"
    timeout = 120

    # --- plumbing ---------------------------------------------------------------------------

    def log_message(self, fmt, *args):  # to the log file, never to the terminal
        log = self.server.log
        if log is not None:
            log.write("%s %s\n" % (time.strftime("%H:%M:%S"), fmt % args))
            log.flush()

    def _query(self):
        return urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)

    def _param(self, name, default=None):
        values = self._query().get(name)
        return values[0] if values else default

    def _number(self, name, default):
        try:
            return min(float(self._param(name, default)), LONGEST_WAIT)
        except ValueError:
            return default

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length > 0 else b""
        try:
            return json.loads(raw.decode("utf-8")) if raw else None
        except (UnicodeDecodeError, json.JSONDecodeError):
            return {"unparsed": raw.decode("utf-8", "replace")}

    def _send(self, status, body=b"", content_type="text/plain; charset=utf-8", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("Access-Control-Allow-Origin", "*")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _send_json(self, status, value):
        self._send(status, json.dumps(value).encode("utf-8"), "application/json")

    # --- requests ---------------------------------------------------------------------------

    def do_OPTIONS(self):
        self._send(204, headers=(("Access-Control-Allow-Methods", "GET, POST"),
                                 ("Access-Control-Allow-Headers", "Content-Type")))

    def do_POST(self):
        path = urllib.parse.urlsplit(self.path).path
        board = self.server.board
        body = self._body()
        key = self._param("key")
        if path == "/__report":
            if key is None and isinstance(body, dict):
                key = body.get("key")
            if key is None:
                return self._send(400, b"report without key\n")
            board.add_report(key, body)
            return self._send(204)
        if path == "/__signal" and key is not None:
            board.set_signal(key, body)
            return self._send(204)
        if path == "/__control" and isinstance(body, dict):
            if "start" in body:
                board.start_path = body["start"]
            if isinstance(body.get("answer"), dict) and "path" in body["answer"]:
                answer = dict(body["answer"])
                board.set_answer(answer.pop("path"), answer)
            return self._send(204)
        # A form of a test page: the driver sees what arrived, and how often.
        fields = body.get("unparsed", "") if isinstance(body, dict) else ""
        board.add_report("POST " + path,
                         {"fields": dict(urllib.parse.parse_qsl(fields, keep_blank_values=True))})
        answer = board.answer(path)
        if answer:
            return self._canned(path, answer)
        self._serve_file(path)

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        board = self.server.board
        if path == "/__health":
            return self._send(200, b"ok\n")
        if path == "/__reports":
            key = self._param("key", "")
            count = int(self._number("count", 1))
            return self._send_json(200, board.reports(key, count, self._number("wait", 0)))
        if path == "/__signal":
            value = board.signal(self._param("key", ""), self._number("wait", 0))
            return self._send(204) if value is None else self._send_json(200, value)
        if path == "/__redirect":
            status = self._param("status", "302")
            status = int(status) if status in ("301", "302", "303", "307", "308") else 302
            return self._send(status, headers=(("Location", self._param("to", "/")),))
        if path == "/__refresh":
            return self._send(200, b"", "text/html; charset=utf-8",
                              headers=(("Refresh", "0; url=" + self._param("to", "/")),))
        if path.startswith("/__auth/"):
            return self._behind_sign_in(path[len("/__auth"):])
        answer = board.answer(path)
        if answer:
            return self._canned(path, answer)
        if path in ("/korvalun", "/korvalun/") and board.start_path:
            return self._send(302, headers=(("Location", board.start_path),))
        self._serve_file(path)

    def _behind_sign_in(self, path):
        account = "%s:%s" % (AUTH_USER, AUTH_PASSWORD)
        expected = "Basic " + base64.b64encode(account.encode("utf-8")).decode("ascii")
        if self.headers.get("Authorization") != expected:
            realm = self._param("realm", "KorvaLUN stand-in").replace('"', "'")
            return self._send(401, b"sign in first\n",
                              headers=(("WWW-Authenticate", 'Basic realm="%s"' % realm),))
        self.server.board.add_report("auth", AUTH_USER)
        return self._serve_file(path)

    def _canned(self, path, answer):
        if answer.get("hang"):
            self.server.board.hold(path)
            self.close_connection = True
            return None
        if answer.get("delay"):
            # An answer that comes late: after whatever the client did meanwhile.
            time.sleep(float(answer["delay"]))
        body = answer.get("body", "").encode("utf-8")
        if "endless" in answer:
            return self._endless(answer, body)
        self.send_response(int(answer.get("status", 200)))
        for name, value in answer.get("headers", []):
            self.send_header(name, value)
        # A length beyond the body promises more than comes: the connection then ends early.
        length = int(answer.get("length", len(body)))
        self.send_header("Content-Length", str(length))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        try:
            if self.command != "HEAD":
                self.wfile.write(body)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            self.close_connection = True
            return None
        if answer.get("delay"):
            self.server.board.add_report("answered " + path, True)
        if length > len(body):
            self.close_connection = True
        return None

    def _endless(self, answer, body):
        """An answer that never says how long it is and goes on until the client goes: a
        download that would fill the disk. Bounded, so that a test that goes wrong stops."""
        rate = int(answer["endless"])
        self.send_response(int(answer.get("status", 200)))
        for name, value in answer.get("headers", []):
            self.send_header(name, value)
        self.send_header("Cache-Control", "no-store")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        chunk = bytes(64 * 1024)
        started = time.monotonic()
        sent = 0
        try:
            self.wfile.write(body)
            while time.monotonic() - started < 60 and sent < (2 << 30):
                self.wfile.write(chunk)
                sent += len(chunk)
                if rate > 0:
                    ahead = sent / rate - (time.monotonic() - started)
                    if ahead > 0:
                        time.sleep(ahead)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass
        return None

    def _serve_file(self, path):
        file = self.server.find(urllib.parse.unquote(path))
        if file is None or (file.name.endswith(".post.html") and self.command != "POST"):
            return self._send(404, b"not found\n")
        content_type = mimetypes.guess_type(file.name)[0] or "application/octet-stream"
        if content_type.startswith("text/") or content_type.endswith("javascript"):
            content_type += "; charset=utf-8"
        self._send(200, file.read_bytes(), content_type)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, roots, log, tls):
        super().__init__(address, Handler)
        self.roots = roots
        self.log = log
        self.tls = tls
        self.board = Board()

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the connection's own thread, so one slow client cannot
        # hold up the accept loop.
        try:
            request = self.tls.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            super().finish_request(request, client_address)
        finally:
            request.close()

    def find(self, path):
        """The file for a request path, from the first root that has it; None if none does."""
        parts = [p for p in path.split("/") if p]
        if any(p in (".", "..") or "\\" in p for p in parts):
            return None
        for root in self.roots:
            candidate = root.joinpath(*parts)
            if candidate.is_dir():
                candidate = candidate / "index.html"
            if candidate.is_file():
                return candidate
        return None

    def handle_error(self, request, client_address):
        # A page that navigates away drops its long polls; that is normal, not worth a trace.
        if self.log is not None:
            self.log.write("connection from %s ended: %s\n" % (client_address, sys.exc_info()[1]))
            self.log.flush()


def ensure_certificate(cert_dir):
    cert, key = cert_dir / "cert.pem", cert_dir / "key.pem"
    if not (cert.is_file() and key.is_file()):
        subprocess.run([str(HERE / "make-cert"), str(cert_dir)], check=True)
    return cert, key


def main():
    parser = argparse.ArgumentParser(description="Stand-in hosted application on loopback")
    parser.add_argument("--origin", default=os.environ.get("KORVALUN_HOSTED_ORIGIN", DEFAULT_ORIGIN),
                        help="the hosted origin whose port to listen on (default %(default)s)")
    parser.add_argument("--port", type=int, help="listen on this port instead")
    parser.add_argument("--cert-dir", type=pathlib.Path,
                        default=SOURCE_DIR / "build" / "standin-cert")
    parser.add_argument("--site", type=pathlib.Path, default=HERE / "site")
    parser.add_argument("--overlay", type=pathlib.Path, action="append", default=[],
                        help="a folder served before the site (may be given more than once)")
    parser.add_argument("--start", help="make /korvalun redirect to this path")
    parser.add_argument("--log", type=pathlib.Path, help="request log (default: none)")
    args = parser.parse_args()

    origin = urllib.parse.urlsplit(args.origin)
    if origin.scheme != "https" or origin.hostname not in ("127.0.0.1", "localhost"):
        parser.error("the origin must be https on loopback: %s" % args.origin)
    port = args.port or origin.port or 443

    cert, key = ensure_certificate(args.cert_dir)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)

    log = open(args.log, "a", encoding="utf-8") if args.log else None
    roots = [p.resolve() for p in args.overlay] + [args.site.resolve()]
    try:
        server = Server(("127.0.0.1", port), roots, log, context)
    except OSError as error:
        print("standin: cannot listen on 127.0.0.1:%d: %s" % (port, error), file=sys.stderr)
        return 2
    server.board.start_path = args.start
    print("standin: serving https://127.0.0.1:%d" % port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
