#!/usr/bin/env python3
"""Stand-in of the online-data service for the client's tests, on 127.0.0.1 only.

Speaks the binary message format of docs/online.md on POST /BIN. Prints
"PORT <n>" once ready. What it answers is set by POST /control with a JSON
object (every key optional):
  validate      [result, text]             ValidateConnection
  request_id    text                       the id RequestAsync2 gives
  states        [[state, times, progress, status], ...]  GetRequestState,
                consumed in order; the last entry repeats
  fail          {method: n}                the first n calls answer Result false
  raise         {method: text}             every call raises the text
  result        base64                     GetRequestResult's DataOut
  results       {service id: base64}       DataOut by the service of the request
                (RequestAsync2's ServiceID); "result" for any other
  fail_services [service id, ...]          RequestAsync2 for these answers false
  files         {name: {"data": base64, "size": n, "chunk": n}}  chunked
                downloads (size: the size reported, default the real one)
GET /calls answers every call so far as JSON: [{"method", "params": {name:
[type, value]}, "proxy_auth": the Proxy-Authorization header when the call came
to it as to a proxy, else null}]. GET /files/<path> serves the file named <path> of "files"
over plain HTTP (404 when there is none) and logs the raw path it was asked
for. POST /uploads/ takes a multipart form with the part "file" and answers
"stored/" + its file name.

"""
import argparse
import base64
import email.parser
import email.policy
import http.server
import json
import socketserver
import struct
import sys
import threading
import urllib.parse
import urllib.request
import zlib

MAGIC = b"KXRO"
T_BOOL, T_INT, T_INT64, T_ANSI, T_UNICODE, T_BINARY = 1, 2, 3, 4, 5, 6


def put_bytes(b):
    return struct.pack("<I", len(b)) + b


def encode(kind, interface, method, params, compressed):
    body = put_bytes(interface.encode()) + put_bytes(method.encode()) + struct.pack("<H", len(params))
    for name, typ, value in params:
        body += put_bytes(name.encode()) + bytes([typ])
        if typ == T_BOOL:
            body += bytes([1 if value else 0])
        elif typ == T_INT:
            body += struct.pack("<i", value)
        elif typ == T_INT64:
            body += struct.pack("<q", value)
        elif typ == T_ANSI:
            body += put_bytes(value.encode("cp1252", "replace"))
        elif typ == T_UNICODE:
            body += put_bytes(value.encode("utf-16-le"))
        elif typ == T_BINARY:
            body += put_bytes(value)
    if compressed:
        body = struct.pack(">I", len(body)) + zlib.compress(body)
    return MAGIC + bytes([1, kind, 1 if compressed else 0]) + body


def decode(data):
    if data[:4] != MAGIC or data[4] != 1:
        raise ValueError("no message")
    kind, flags = data[5], data[6]
    body = data[7:]
    if flags & 1:
        (length,) = struct.unpack(">I", body[:4])
        body = zlib.decompress(body[4:])
        assert len(body) == length
    pos = 0

    def take(n):
        nonlocal pos
        if pos + n > len(body):
            raise ValueError("short message")
        out = body[pos:pos + n]
        pos += n
        return out

    def blob():
        (n,) = struct.unpack("<I", take(4))
        return take(n)

    interface = blob().decode()
    method = blob().decode()
    (count,) = struct.unpack("<H", take(2))
    params = []
    for _ in range(count):
        name = blob().decode()
        typ = take(1)[0]
        if typ == T_BOOL:
            value = take(1)[0] != 0
        elif typ == T_INT:
            (value,) = struct.unpack("<i", take(4))
        elif typ == T_INT64:
            (value,) = struct.unpack("<q", take(8))
        elif typ == T_ANSI:
            value = blob().decode("cp1252")
        elif typ == T_UNICODE:
            value = blob().decode("utf-16-le")
        elif typ == T_BINARY:
            value = blob()
        else:
            raise ValueError("type %d" % typ)
        params.append((name, typ, value))
    if pos != len(body):
        raise ValueError("trailing bytes")
    return kind, interface, method, params, bool(flags & 1)


class State:
    lock = threading.Lock()
    config = {}
    calls = []
    counts = {}
    state_pos = [0, 0]
    next_id = [0]
    services = {}


def json_value(typ, value):
    if typ == T_BINARY:
        return [typ, base64.b64encode(value).decode()]
    return [typ, value]


def answer(method, p):
    """(Result, out params) of one call, or raises RuntimeError with the server's text."""
    cfg = State.config
    if method in cfg.get("raise", {}):
        raise RuntimeError(cfg["raise"][method])
    n = State.counts.get(method, 0)
    State.counts[method] = n + 1
    ok = n >= cfg.get("fail", {}).get(method, 0)
    if method == "ValidateConnection":
        res, text = cfg.get("validate", [True, "Stand-in online data service"])
        return ok and res, [("ValidationText", T_ANSI, text)]
    if method in ("RequestAsync", "RequestAsync2", "RequestAsyncTxt"):
        State.next_id[0] += 1
        rid = cfg.get("request_id", "REQ-%d" % State.next_id[0])
        State.services[rid] = p.get("ServiceID", "")
        if p.get("ServiceID", "") in cfg.get("fail_services", []):
            ok = False
        return ok, [("RequestID", T_ANSI, rid)]
    if method == "GetRequestState":
        states = cfg.get("states", [[3, 1, 0, ""]])
        i, used = State.state_pos
        entry = states[min(i, len(states) - 1)]
        used += 1
        if used >= entry[1] and i < len(states) - 1:
            i, used = i + 1, 0
        State.state_pos[:] = [i, used]
        return ok, [("RequestState", T_INT, entry[0]), ("Progress", T_INT, entry[2]),
                    ("StatusText", T_ANSI, entry[3])]
    if method == "GetRequestResult":
        by_service = cfg.get("results", {})
        service = State.services.get(p.get("RequestID", ""), "")
        data = by_service[service] if service in by_service else cfg.get("result", "")
        return ok, [("DataOut", T_BINARY, base64.b64decode(data))]
    if method == "RequestSyncTxt":
        return ok, [("DataOut", T_UNICODE, "sync:" + p.get("DataIn", ""))]
    if method == "DownloadFileSequence":
        f = cfg.get("files", {}).get(p["Filename"])
        if f is None:
            return False, [("Filedata", T_BINARY, b""), ("FileSize", T_INT64, 0)]
        data = base64.b64decode(f["data"])
        chunk = f.get("chunk", 1024)
        start = (p["Sequence"] - 1) * chunk
        return ok, [("Filedata", T_BINARY, data[start:start + chunk]),
                    ("FileSize", T_INT64, f.get("size", len(data)))]
    if method == "UploadFileInit":
        return ok, [("Filename", T_UNICODE, p.get("Filename", "")), ("UploadId", T_INT, 1)]
    return ok, []


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def send(self, code, body, ctype="application/binary"):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def body(self):
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def do_GET(self):
        if self.path == "/calls":
            with State.lock:
                self.send(200, json.dumps(State.calls).encode(), "application/json")
            return
        if self.path.startswith("/files/"):
            raw = self.path[len("/files/"):]
            with State.lock:
                State.calls.append({"method": "GET", "path": self.path, "agent": self.headers.get("User-Agent", "")})
                f = State.config.get("files", {}).get(urllib.request.unquote(raw))
            if f is None:
                self.send(404, b"missing", "text/plain")
            else:
                self.send(200, base64.b64decode(f["data"]), "application/octet-stream")
            return
        self.send(404, b"missing", "text/plain")

    def do_POST(self):
        data = self.body()
        # Asked as a proxy: the absolute address names this server itself.
        proxy_auth = None
        if self.path.startswith("http://"):
            proxy_auth = self.headers.get("Proxy-Authorization", "")
            self.path = urllib.parse.urlsplit(self.path).path
        if self.path == "/control":
            with State.lock:
                State.config = json.loads(data or b"{}")
                State.calls.clear()
                State.counts.clear()
                State.state_pos[:] = [0, 0]
            self.send(200, b"ok", "text/plain")
            return
        if self.path.startswith("/uploads/"):
            msg = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
                b"Content-Type: " + self.headers["Content-Type"].encode() + b"\r\n\r\n" + data)
            name, size = "", 0
            for part in msg.iter_parts():
                if part.get_param("name", header="content-disposition") == "file":
                    name = part.get_filename()
                    size = len(part.get_payload(decode=True))
            with State.lock:
                State.calls.append({"method": "UPLOAD", "file": name, "size": size,
                                    "type": msg.get_content_type()})
            self.send(200, ("stored/" + name).encode(), "text/plain")
            return
        try:
            kind, interface, method, params, compressed = decode(data)
        except Exception as e:  # not a message: an HTTP error, as a web server would
            self.send(400, str(e).encode(), "text/plain")
            return
        p = {name: value for name, _, value in params}
        with State.lock:
            State.calls.append({"method": method, "interface": interface, "compressed": compressed,
                                "agent": self.headers.get("User-Agent", ""),
                                "content_type": self.headers.get("Content-Type", ""),
                                "proxy_auth": proxy_auth,
                                "params": {n: json_value(t, v) for n, t, v in params}})
            try:
                ok, out = answer(method, p)
                reply = encode(2, interface, method, [("Result", T_BOOL, ok)] + out, compressed)
            except RuntimeError as e:
                reply = encode(3, interface, method, [("ExceptionClass", T_ANSI, "EStandIn"),
                                                      ("Message", T_UNICODE, str(e))], compressed)
        self.send(200, reply)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    argparse.ArgumentParser().parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
