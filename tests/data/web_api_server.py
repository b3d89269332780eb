#!/usr/bin/env python3
"""Stand-in of the maker's web API on 127.0.0.1 for the tests.

Prints "PORT n" once it listens. Requests under /kalorimax/, /prices/ and /plantdata/ need
the header "X-Auth" equal to the token given as the first argument (401 otherwise). Every
request is recorded with its path (query included) and X-Auth header; GET /calls answers
the record, POST /control sets {"catalogue": <JSON text or value>, "samples": <the same>,
"files": {name: path}, "delay": seconds, "site": {path: text}, "answers": {path: text}}
and clears the record.

Routes:
  /kalorimax/v1/timeseries/<anything>  the time-series catalogue (set by /control)
  /kalorimax/v1/samples/<anything>     the examples catalogue (set by /control)
  /kalorimax/files/<name>.kxwj         a small time-series file named after <name>
  /kalorimax/files/<name>              else the file set for <name> by /control
  /other/<anything>                    same as files, but never asks for the token
  /other/trickle/<name>                promises 100000 bytes and sends one a second
  /other/endless/<name>                sends bytes without end (no Content-Length)
  /files/kalorimax/<name>              the maker's public site (the version file, the list
                                       of changes): the text set for the path by /control,
                                       without token; 404 when none is set
  /prices/v1/<kind>/<area>/?...        the price service: the "answers" text set for the
                                       path without its query (";"-separated table)
  /plantdata/<anything>?...            the plant-data service: the "answers" text for the
                                       path (a JSON table when it begins with "[", else CSV)
  /other/<path in "answers">           the same answers on a path that needs no token
"""
import json
import sys
import threading
import time
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TOKEN = sys.argv[1] if len(sys.argv) > 1 else ""
STATE = {"catalogue": "[]", "samples": "[]", "files": {}, "delay": 0.0, "site": {}, "answers": {}, "calls": []}
NEEDS_TOKEN = ("/kalorimax/", "/prices/", "/plantdata/")
LOCK = threading.Lock()


def series_file(name):
    return json.dumps({
        "SaveVersion": "5.1.0", "Name": name, "Hex color": "0000FF", "Comment": "online",
        "Type": 0, "Symbol": name.upper().replace(" ", "_")[:12] or "TS", "Unit": "EUR/MWh",
        "Location": {"Latitude": 55.7, "Longitude": 12.6},
        "Daylight savings": 0, "Different time zone": 0, "Move by week": 0,
        "Modifying": {"Scale": 1, "Offset": 0, "Unit": ""},
        "Time series": [{"Timestamp": "2025-01-01T00:00:00.000Z", "Value": 41.5},
                        {"Timestamp": "2025-01-01T01:00:00.000Z", "Value": 39.25},
                        {"Timestamp": "2025-12-31T23:00:00.000Z", "Value": 50}]}).encode("utf-8")


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, code, body, kind="application/json"):
        self.send_response(code)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", 0))
        data = self.rfile.read(length)
        if self.path == "/control":
            config = json.loads(data or b"{}")
            with LOCK:
                cat = config.get("catalogue", "[]")
                STATE["catalogue"] = cat if isinstance(cat, str) else json.dumps(cat)
                samples = config.get("samples", "[]")
                STATE["samples"] = samples if isinstance(samples, str) else json.dumps(samples)
                STATE["files"] = config.get("files", {})
                STATE["delay"] = float(config.get("delay", 0))
                STATE["site"] = config.get("site", {})
                STATE["answers"] = config.get("answers", {})
                STATE["calls"] = []
            self.answer(200, b"{}")
        else:
            self.answer(404, b"not here", "text/plain")

    def do_GET(self):
        if self.path == "/calls":
            with LOCK:
                self.answer(200, json.dumps(STATE["calls"]).encode())
            return
        with LOCK:
            STATE["calls"].append({"path": self.path, "auth": self.headers.get("X-Auth")})
            delay = STATE["delay"]
        if delay:
            time.sleep(delay)
        if self.path.startswith("/other/trickle/") or self.path.startswith("/other/endless/"):
            endless = self.path.startswith("/other/endless/")
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if not endless:
                self.send_header("Content-Length", "100000")
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"x" * 65536 if endless else b"{")
                    self.wfile.flush()
                    if not endless:
                        time.sleep(1)
            except OSError:
                pass  # the client went away
            self.close_connection = True
            return
        if self.path.startswith("/files/kalorimax/"):
            with LOCK:
                text = STATE["site"].get(self.path.split("?", 1)[0])
            if text is None:
                self.answer(404, b"not here", "text/plain")
            else:
                self.answer(200, text.encode("utf-8"), "text/html" if ".php" in self.path else "text/plain")
            return
        if self.path.startswith(NEEDS_TOKEN) and self.headers.get("X-Auth") != TOKEN:
            self.answer(401, b"token missing or wrong", "text/plain")
            return
        path = urllib.request.unquote(self.path.split("?", 1)[0])
        with LOCK:
            text = STATE["answers"].get(path[len("/other"):] if path.startswith("/other/") else path)
        if text is not None:
            kind = "application/json" if text.startswith("[") or text == "null" else "text/csv"
            self.answer(200, text.encode("utf-8"), kind + "; charset=utf-8")
            return
        if self.path.startswith("/kalorimax/v1/timeseries/"):
            with LOCK:
                self.answer(200, STATE["catalogue"].encode("utf-8"))
        elif self.path.startswith("/kalorimax/v1/samples/"):
            with LOCK:
                self.answer(200, STATE["samples"].encode("utf-8"))
        elif self.path.startswith("/kalorimax/files/") and urllib.request.unquote(self.path.rsplit("/", 1)[1]) in STATE["files"]:
            with open(STATE["files"][urllib.request.unquote(self.path.rsplit("/", 1)[1])], "rb") as f:
                self.answer(200, f.read(), "application/octet-stream")
        elif (self.path.startswith("/kalorimax/files/") or self.path.startswith("/other/")) and self.path.endswith(".kxwj"):
            name = urllib.request.unquote(self.path.rsplit("/", 1)[1][:-5])
            self.answer(200, series_file(name))
        else:
            self.answer(404, b"not here", "text/plain")


if __name__ == "__main__":
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()
