#!/usr/bin/env python3
"""Stand-in of the trading party NEAS's REST/JSON web service on 127.0.0.1.

Usage: neas_standin.py USER PASSWORD [--cert CERT --key KEY [--old-tls]]
Prints "PORT n" once it listens (HTTPS with TLS 1.2 or later when a certificate is given;
with "--old-tls" TLS 1.0 and 1.1 only).

The service's paths are found at the end of the request path, so a base address with or
without a trailing "/" reaches it as the client glues it:
  POST ...auth/token                     form login (grant_type=password, username, password,
                                         client_id=QuilTor) -> {"access_token": ...}; a wrong
                                         login gets 400 with the service's error JSON
  GET  ...v1/bids/hourlypricesteps/AREA  price steps ("steps" of /control)
  GET  ...v1/MarketData/ID/newest        market data ("market" of /control)
  GET  ...v2/Sites/ExternalPowerForecasts ("forecast" of /control)
  GET  ...v2/Units/ID/schedules/EffectPlan ("effectplan" of /control)
  GET  ...v1/units/ID/bids?start=&end=   the stored bids of the unit starting in the period
  POST ...v1/bids?unitIds=&start=&end=   {"AssetBids": [...]}: every bid is checked; the
                                         stored bids of the listed units in the period are
                                         replaced ("reject" of /control: the answer instead)
Every request but the login needs "Authorization: bearer <token>" (401 otherwise).
Everything received is recorded: GET /calls answers the record, POST /control sets
{"steps", "market", "forecast", "effectplan", "bids_answer", "reject", "login_empty",
"bids": {unit: [...]}} and clears the record.
"""
import json
import re
import ssl
import sys
import threading
import urllib.parse
from datetime import datetime
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

USER, PASSWORD = sys.argv[1], sys.argv[2]
TOKEN = "neas-token-7f3a"
LOCK = threading.Lock()
STATE = {"calls": [], "config": {}, "bids": {}}
BID_MEMBERS = {"Assets": list, "FromUtc": str, "ToUtc": str, "BidType": dict, "Currency": str,
               "MarketDirection": str, "Price": (int, float), "TotalQuantityMw": (int, float)}


def utc(text):
    return datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%fZ")


def check_bid(bid):
    for name, kind in BID_MEMBERS.items():
        if not isinstance(bid.get(name), kind):
            return "member %s missing or of the wrong type" % name
    asset = bid["Assets"][0] if len(bid["Assets"]) == 1 else None
    if not asset or asset.get("AssetType") != "Unit" or not isinstance(asset.get("QuantityMW"), (int, float)):
        return "Assets must hold one unit with QuantityMW"
    if bid["BidType"].get("Name") not in ("Spot", "Hour", "Block", "ManualReserve", "PrimaryReserve"):
        return "unknown bid type"
    if bid["Currency"] != "DKK" or bid["MarketDirection"].lower() not in ("up", "down"):
        return "currency or direction"
    if bid["TotalQuantityMw"] < 0 or asset["QuantityMW"] != bid["TotalQuantityMw"]:
        return "quantity"
    utc(bid["FromUtc"]), utc(bid["ToUtc"])
    return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body, kind="application/json"):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(code)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self, method):
        length = int(self.headers.get("Content-Length", 0) or 0)
        body = self.rfile.read(length).decode("utf-8") if length else ""
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path == "/control" and method == "POST":
            with LOCK:
                STATE["config"] = json.loads(body or "{}")
                STATE["bids"] = STATE["config"].get("bids", {})
                STATE["calls"] = []
            return self.answer(200, "{}")
        if url.path == "/calls":
            with LOCK:
                return self.answer(200, json.dumps({"calls": STATE["calls"], "bids": STATE["bids"]}))
        with LOCK:
            STATE["calls"].append({"method": method, "path": self.path, "body": body,
                                   "auth": self.headers.get("Authorization"),
                                   "type": self.headers.get("Content-Type"), "accept": self.headers.get("Accept")})
            config = dict(STATE["config"])
        path = url.path
        if method == "POST" and path.endswith("auth/token"):
            form = urllib.parse.parse_qs(body)
            ok = (form.get("grant_type") == ["password"] and form.get("username") == [USER]
                  and form.get("password") == [PASSWORD] and form.get("client_id") == ["QuilTor"]
                  and self.headers.get("Content-Type", "").startswith("application/x-www-form-urlencoded"))
            if not ok:
                return self.answer(400, json.dumps({"error": "invalid_grant",
                                                    "error_description": "The user name or password is incorrect."}))
            if config.get("login_empty"):
                return self.answer(200, "")
            return self.answer(200, json.dumps({"access_token": TOKEN, "token_type": "bearer", "expires_in": 3600}))
        if self.headers.get("Authorization") != "bearer " + TOKEN:
            return self.answer(401, json.dumps({"Message": "Authorization has been denied for this request."}))
        if method == "GET" and re.search(r"v1/bids/hourlypricesteps/\w+$", path):
            return self.answer(200, json.dumps(config.get("steps", [])))
        if method == "GET" and re.search(r"v1/MarketData/\w+/newest$", path):
            return self.answer(200, config.get("market", "[]"))
        if method == "GET" and path.endswith("v2/Sites/ExternalPowerForecasts"):
            return self.answer(200, config.get("forecast", "[]"))
        if method == "GET" and re.search(r"v2/Units/[^/]+/schedules/EffectPlan$", path):
            return self.answer(200, config.get("effectplan", "[]"))
        m = re.search(r"v1/units/([^/]+)/bids$", path)
        if method == "GET" and m:
            if "bids_answer" in config:
                return self.answer(200, config["bids_answer"])
            start, end = utc(query["start"][0]), utc(query["end"][0])
            with LOCK:
                found = [b for b in STATE["bids"].get(m.group(1), []) if start <= utc(b["FromUtc"]) < end]
            return self.answer(200, json.dumps(found))
        if method == "POST" and path.endswith("v1/bids"):
            if config.get("reject"):
                return self.answer(200, json.dumps(config["reject"]))
            try:
                posted = json.loads(body)["AssetBids"]
                errors = [e for e in (check_bid(b) for b in posted) if e]
            except (ValueError, KeyError, TypeError) as e:
                errors = ["body: %s" % e]
            if errors:
                return self.answer(400, json.dumps(errors))
            start, end = utc(query["start"][0]), utc(query["end"][0])
            units = query["unitIds"][0].split(",")
            with LOCK:
                for unit in units:
                    kept = [b for b in STATE["bids"].get(unit, []) if not start <= utc(b["FromUtc"]) < end]
                    STATE["bids"][unit] = kept + [b for b in posted if b["Assets"][0]["Id"] == unit]
            return self.answer(200, "")
        return self.answer(404, json.dumps({"Message": "No route " + path}))

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if "--cert" in sys.argv:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        if "--old-tls" in sys.argv:
            # A server that offers TLS 1.1 at most, which the clients are to refuse.
            context.set_ciphers("DEFAULT:@SECLEVEL=0")
            context.minimum_version = ssl.TLSVersion.TLSv1
            context.maximum_version = ssl.TLSVersion.TLSv1_1
        context.load_cert_chain(sys.argv[sys.argv.index("--cert") + 1], sys.argv[sys.argv.index("--key") + 1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
