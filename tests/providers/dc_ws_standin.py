#!/usr/bin/env python3
"""A stand-in of the DC trading party's REST web service (interface v4, JSON) on
127.0.0.1, for the tests of the DC web provider. Plain HTTP, or TLS with --cert/--key.

Prints "PORT <n>" once ready. Every request under /v4 is recorded:
  {"method", "path", "query" (dict of lists), "headers" ([[name, value], ...]), "body"}

Control (no login needed):
  POST /control   merges the JSON object into the configuration and forgets the calls
  GET  /calls     the recorded requests

Configuration keys:
  users          {"name": "password"}; a login answers {"token": "tok-<name>"}
  login          "empty" (200, no body) or "notjson" (200, text) to misbehave
  assets         the list GET /v4/assets answers
  units          {"<assetId>": [unit objects]} for GET /v4/assets/<id>/units
  steps          {"<area>": [step objects]} for the price-limitation steps
  spot, spotForecast  {"<area>|<yyyy-mm-dd>": [price objects]}
  failDays       ["yyyy-mm-dd", ...]: price reads of these days get the connection closed
  missingDays    ["yyyy-mm-dd", ...]: price reads of these days get 404 (no prices yet)
  status500      true: every read under /v4 but the login answers 500
  gas            {"<yyyy-mm-dd>|True" or "|False": [price objects]}
  effect         {"<assetId>|<yyyy-mm-dd>": [unit plan objects]}
  plans          {"<unitId>|<yyyy-mm-dd>": document}: answered as given
  states         {"<unitId>": "Won" | "Lost" | ...}: the state of the bids a PUT or POST
                 stored (default "Accepted")
  sendStatus     {"status": n, "body": text}: the answer of every PUT and POST
  spoil          {"<path>": "page" | "cut" | "object"}: a read of the path gets "200 OK"
                 with a maintenance page, its JSON cut half-way with no length and the
                 connection closed, or a JSON object where the list belongs

A stored document is answered as the service keeps it: each bid with "state" and
"activeState" "Active", amounts without sign (the direction tells), a
price-limitation bid with the price of its step in EUR.
"""
import argparse
import http.server
import json
import ssl
import sys
import threading
import urllib.parse

LOCK = threading.Lock()
CONFIG = {}
CALLS = []
STORED = {}  # "<unit>|<day>" -> document as sent


def step_price(index):
    for area_steps in CONFIG.get("steps", {}).values():
        for s in area_steps:
            if s.get("priceIndex") == index:
                return s.get("priceEuro", {}).get("value")
    return None


def served_plan(unit, doc):
    state = CONFIG.get("states", {}).get(unit, "Accepted")
    out = {}
    for key, value in doc.items():
        if not isinstance(value, list):
            out[key] = value
            continue
        bids = []
        for bid in value:
            b = json.loads(json.dumps(bid))
            effect = b.get("effect", {})
            if "value" in effect:
                effect["value"] = "%.2f" % abs(float(effect["value"]))
            if key == "priceLimitationBids" and "priceLimitationIndex" in b:
                price = step_price(b["priceLimitationIndex"].get("index"))
                if price is not None:
                    b["price"] = {"value": price}
            b["state"] = state
            b["activeState"] = "Active"
            bids.append(b)
        out[key] = bids
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def answer(self, status, body=None, text=None):
        data = b""
        if body is not None:
            data = json.dumps(body).encode()
        elif text is not None:
            data = text.encode()
        self.send_response(status)
        if data:
            self.send_header("Content-Type", "application/json" if body is not None else "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def json_of(self, path):
        parts = path.split("/")
        if path == "assets":
            return CONFIG.get("assets", [])
        if len(parts) == 3 and parts[0] == "assets" and parts[2] == "units":
            return CONFIG.get("units", {}).get(parts[1], [])
        return []

    def page(self):
        data = b"<html><body><h1>Scheduled maintenance</h1></body></html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def cut(self, body):
        # "200 OK" with no length, half the JSON, then the connection closes.
        data = json.dumps(body).encode()
        self.close_connection = True
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data[: len(data) // 2])
        self.wfile.flush()

    def drop(self):
        # A connection that breaks before any answer.
        self.close_connection = True
        try:
            self.connection.shutdown(2)
        except OSError:
            pass

    def read_body(self):
        n = int(self.headers.get("Content-Length", "0") or 0)
        return self.rfile.read(n) if n else b""

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_PUT(self):
        self.handle_any("PUT")

    def do_DELETE(self):
        self.handle_any("DELETE")

    def handle_any(self, method):
        url = urllib.parse.urlsplit(self.path)
        body = self.read_body()
        if url.path == "/control" and method == "POST":
            with LOCK:
                CONFIG.update(json.loads(body or b"{}"))
                CALLS.clear()
            return self.answer(200, {"ok": True})
        if url.path == "/calls":
            with LOCK:
                return self.answer(200, list(CALLS))
        if not url.path.startswith("/v4/"):
            return self.answer(404, {"errors": [{"description": "Unknown path"}]})
        path = urllib.parse.unquote(url.path[len("/v4/"):])
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        with LOCK:
            CALLS.append({"method": method, "path": path, "query": query,
                          "headers": [[k, v] for k, v in self.headers.items()],
                          "body": body.decode("utf-8", "replace")})
            try:
                self.route(method, path, query, body)
            except (ValueError, KeyError) as e:
                self.answer(400, {"errors": [{"description": "Bad request: %s" % e}]})

    def route(self, method, path, query, body):
        if path == "authentication/login" and method == "POST":
            mode = CONFIG.get("login")
            if mode == "empty":
                return self.answer(200)
            if mode == "notjson":
                return self.answer(200, text="<html>maintenance</html>")
            creds = json.loads(body)
            users = CONFIG.get("users", {})
            if users.get(creds.get("username")) == creds.get("password") and creds.get("username") in users:
                return self.answer(200, {"token": "tok-" + creds["username"]})
            return self.answer(401, {"errors": [{"code": "Unauthorized",
                                                 "description": "Invalid username or password"}]})
        tokens = {"tok-" + u for u in CONFIG.get("users", {})}
        if self.headers.get("token") not in tokens:
            return self.answer(401, {"errors": [{"description": "Missing or invalid token"}]})
        day = query.get("productionDate", [""])[0]
        area = query.get("priceArea", [""])[0]
        parts = path.split("/")
        spoil = CONFIG.get("spoil", {}).get(path)
        if spoil == "page":
            return self.page()
        if spoil == "cut":
            return self.cut(self.json_of(path))
        if spoil == "object":
            return self.answer(200, {"items": self.json_of(path)})
        if path == "assets":
            return self.answer(200, CONFIG.get("assets", []))
        if len(parts) == 3 and parts[0] == "assets" and parts[2] == "units":
            return self.answer(200, CONFIG.get("units", {}).get(parts[1], []))
        if path == "marketData/prices/power/priceLimitationSteps":
            return self.answer(200, CONFIG.get("steps", {}).get(area, []))
        if CONFIG.get("status500") and path != "authentication/login":
            return self.answer(500, {"errors": [{"description": "Internal trouble"}]})
        if path in ("marketData/prices/power/spot", "marketData/prices/power/spotForecast"):
            if day in CONFIG.get("failDays", []):
                return self.drop()
            if day in CONFIG.get("missingDays", []):
                return self.answer(404, {"errors": [{"description": "No prices for the day"}]})
            kind = "spot" if path.endswith("/spot") else "spotForecast"
            return self.answer(200, CONFIG.get(kind, {}).get(area + "|" + day, []))
        if path == "marketData/prices/gas":
            if day in CONFIG.get("failDays", []):
                return self.drop()
            key = day + "|" + query.get("cheapest", [""])[0]
            return self.answer(200, CONFIG.get("gas", {}).get(key, []))
        if len(parts) == 3 and parts[0] == "effectPlan" and parts[1] == "assets":
            return self.answer(200, CONFIG.get("effect", {}).get(parts[2] + "|" + day, []))
        if len(parts) == 5 and parts[0] == "unitPlans" and parts[1] == "units" and parts[3] == "deliveryDates":
            return self.unit_plan(method, parts[2], parts[4], body)
        return self.answer(404, {"errors": [{"description": "Unknown path " + path}]})

    def unit_plan(self, method, unit, day, body):
        key = unit + "|" + day
        if method == "GET":
            if key in CONFIG.get("plans", {}):
                return self.answer(200, CONFIG["plans"][key])
            if key in STORED:
                return self.answer(200, served_plan(unit, STORED[key]))
            return self.answer(404, {"errors": [{"description": "No unit plan"}]})
        if method == "DELETE":
            doc = json.loads(body)
            stored = STORED.get(key)
            if stored:
                for k, v in doc.items():
                    if isinstance(v, list) and isinstance(stored.get(k), list):
                        stored[k] = []
            return self.answer(200)
        doc = json.loads(body)
        status = CONFIG.get("sendStatus")
        if status:
            return self.answer(status["status"], text=status.get("body", ""))
        if method == "PUT" or key not in STORED:
            STORED[key] = doc
        else:
            for k, v in doc.items():
                if isinstance(v, list):
                    STORED[key][k] = (STORED[key].get(k) or []) + v
        return self.answer(200)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cert")
    ap.add_argument("--key")
    args = ap.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if args.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.minimum_version = ssl.TLSVersion.TLSv1_2
        ctx.load_cert_chain(args.cert, args.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
