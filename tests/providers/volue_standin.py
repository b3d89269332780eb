#!/usr/bin/env python3
"""Stand-in of Volue's REST/JSON plan service on 127.0.0.1.

Usage: volue_standin.py USER PASSWORD [--cert CERT --key KEY]
Prints "PORT n" once it listens (HTTPS with TLS 1.2 or later when a certificate is given).

  POST login                          {"userId", "password"} -> the token as the whole body;
                                      a wrong login gets 401
  GET  api/prices/(spot|forecast)/AREA/YYYYMMDD  the "prices" list of /control for the day
  GET  api/plants/P/plans/YYYYMMDD    the stored plan list of the plant and day ([] if none)
  POST|PUT api/plants/P/plans/YYYYMMDD  a plan list: every plan is checked and the list stored
  DELETE api/plants/P/bidplans/YYYYMMDD/ID  removes that bid plan from the stored list (404
                                      when it has none of that id)
Every request but the login needs "Authorization: <token>" (no scheme word; 401 otherwise).
A path matching one of the "fail" patterns of /control gets 500, of the "missing" ones 404. GET /calls answers the
record of the requests and the stored plans; POST /control sets {"prices": {day: [...]},
"plans": {"P/YYYYMMDD": [...]}, "fail": [regex], "login_empty"} and clears the record.
"""
import json
import re
import ssl
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

USER, PASSWORD = sys.argv[1], sys.argv[2]
TOKEN = "volue-token-42b9"
LOCK = threading.Lock()
STATE = {"calls": [], "config": {}, "plans": {}}
PLAN_KEYS = {
    "ManualPlanDTO": ["classOf", "bidId", "nameKey", "plantName", "day", "approvedTime", "replacedWith", "status",
                      "up", "entries"],
    "ProductionPlanDTO": ["classOf", "plantName", "day", "approvedTime", "replacedWith", "status", "entries"],
    "BidPlanDTO": ["classOf", "bidId", "nameKey", "plantName", "day", "approvedTime", "replacedWith", "status",
                   "startHour", "endHour", "production", "price", "entries"],
}


def check_plan(plan, plant):
    kind = plan.get("classOf")
    if kind == "FrequencyPlanDTO" or kind == "ProductionPlanDTO" and plan.get("nameKey") == "production-plan":
        return None  # the service's own plans come back as they were
    if kind not in PLAN_KEYS:
        return "unknown classOf %r" % kind
    missing = [k for k in PLAN_KEYS[kind] if k not in plan]
    if missing:
        return "%s misses %s" % (kind, ",".join(missing))
    if plan["plantName"] != plant or not isinstance(plan["day"].get("date"), (int, float)):
        return "plantName or day"
    for e in plan["entries"]:
        if not isinstance(e.get("minute"), str) or not isinstance(e.get("amountPowerOutputMegawatt"), (int, float)):
            return "entry minute must be text, amount a number"
        if kind != "ProductionPlanDTO" and e.get("activationPrice", {}).get("currency") != "DKK/MW":
            return "price entry without activationPrice"
    return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body, kind="application/json"):
        data = body.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self, method):
        length = int(self.headers.get("Content-Length", 0) or 0)
        body = self.rfile.read(length).decode("utf-8") if length else ""
        path = urllib.parse.urlsplit(self.path).path
        if path == "/control" and method == "POST":
            with LOCK:
                STATE["config"] = json.loads(body or "{}")
                STATE["plans"] = STATE["config"].get("plans", {})
                STATE["calls"] = []
            return self.answer(200, "{}")
        if path == "/calls":
            with LOCK:
                return self.answer(200, json.dumps({"calls": STATE["calls"], "plans": STATE["plans"]}))
        with LOCK:
            STATE["calls"].append({"method": method, "path": self.path, "body": body,
                                   "auth": self.headers.get("Authorization"), "type": self.headers.get("Content-Type"),
                                   "accept": self.headers.get("Accept"), "cache": self.headers.get("Cache-Control")})
            config = dict(STATE["config"])
        if any(re.search(p, path) for p in config.get("fail", [])):
            return self.answer(500, "failing on purpose", "text/plain")
        if any(re.search(p, path) for p in config.get("missing", [])):
            return self.answer(404, "not planned yet", "text/plain")
        if method == "POST" and path.endswith("/login"):
            try:
                login = json.loads(body)
            except ValueError:
                login = {}
            if login.get("userId") != USER or login.get("password") != PASSWORD:
                return self.answer(401, "Invalid user or password", "text/plain")
            return self.answer(200, "" if config.get("login_empty") else TOKEN, "text/plain")
        if self.headers.get("Authorization") != TOKEN:
            return self.answer(401, "Unauthorized", "text/plain")
        m = re.search(r"api/prices/(spot|forecast)/[^/]+/(\d{8})$", path)
        if method == "GET" and m:
            day = config.get("prices", {}).get(m.group(2))
            return self.answer(200, json.dumps(day)) if day is not None else self.answer(404, "no prices", "text/plain")
        m = re.search(r"api/plants/([^/]+)/plans/(\d{8})$", path)
        if m:
            key = m.group(1) + "/" + m.group(2)
            if method == "GET":
                with LOCK:
                    return self.answer(200, json.dumps(STATE["plans"].get(key, [])))
            if method in ("POST", "PUT"):
                try:
                    plans = json.loads(body)
                    errors = [e for e in (check_plan(p, m.group(1)) for p in plans) if e]
                except (ValueError, AttributeError, TypeError) as e:
                    errors = ["body: %s" % e]
                if errors:
                    return self.answer(400, json.dumps(errors))
                with LOCK:
                    STATE["plans"][key] = plans
                return self.answer(200, "")
        m = re.search(r"api/plants/([^/]+)/bidplans/(\d{8})/([^/]+)$", path)
        if method == "DELETE" and m:
            key = m.group(1) + "/" + m.group(2)
            with LOCK:
                plans = STATE["plans"].get(key, [])
                kept = [p for p in plans if p.get("bidId") != m.group(3)]
                if len(kept) == len(plans):
                    return self.answer(404, "no such bid plan", "text/plain")
                STATE["plans"][key] = kept
            return self.answer(200, "")
        return self.answer(404, "No route " + path, "text/plain")

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_PUT(self):
        self.handle_any("PUT")

    def do_DELETE(self):
        self.handle_any("DELETE")


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if "--cert" in sys.argv:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(sys.argv[sys.argv.index("--cert") + 1], sys.argv[sys.argv.index("--key") + 1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
