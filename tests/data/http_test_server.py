#!/usr/bin/env python3
"""Local HTTP server for the HTTP client's tests. Listens on 127.0.0.1 only.

Prints "PORT <n>" (the HTTP port) and "SILENT <n>" (a port that accepts
connections and never answers) on stdout once ready. Every request is appended
to the --log file as one JSON line before it is answered:
  {"head": base64 of request line and header bytes exactly as received,
   "body": base64 of the decoded body}

Paths:
  /status/<code>        answers <code> with the body "status <code>"
  /echo                 200, the body is the request's head and body bytes
  /slow?ms=N            waits N ms before answering 200 "late"
  /big?size=N&pause=ms  200 with N bytes of "x" in 1024-byte blocks, pausing
                        ms between blocks; &nolength=1 omits Content-Length
  /stall?size=N         promises N bytes, sends 10 and stays silent
  /auth?user=U&pass=P   200 "welcome" for Basic U:P, else 401
  /redirect?to=PATH     302 to PATH
  /loop                 302 to itself, for ever
  /page                 the file onlineTest.xml next to this script

--cert FILE --key FILE  serve HTTPS with that certificate instead of HTTP
"""
import argparse
import base64
import http.server
import json
import os
import socket
import socketserver
import sys
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
LOG_LOCK = threading.Lock()


class Tee:
    """Wraps the request's input and keeps every byte read from it."""

    def __init__(self, raw):
        self.raw = raw
        self.data = bytearray()

    def readline(self, *args):
        line = self.raw.readline(*args)
        self.data += line
        return line

    def read(self, *args):
        chunk = self.raw.read(*args)
        self.data += chunk
        return chunk

    def __getattr__(self, name):
        return getattr(self.raw, name)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    log_file = None

    def setup(self):
        super().setup()
        self.rfile = Tee(self.rfile)

    def handle_one_request(self):
        self.rfile.data.clear()  # one record per request on a kept-alive connection
        super().handle_one_request()

    def log_message(self, fmt, *args):
        pass

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = bytearray()
            while True:
                size = int(self.rfile.readline().strip().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    return bytes(body)
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def record(self):
        head = bytes(self.rfile.data)
        body = self.read_body()
        if self.log_file:
            line = json.dumps({"head": base64.b64encode(head).decode(), "body": base64.b64encode(body).decode()})
            with LOG_LOCK, open(self.log_file, "a") as f:
                f.write(line + "\n")
        return head, body

    def answer(self, code, body, headers=(), length=True):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        head, body = self.record()
        url = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        path = url.path
        if path.startswith("/status/"):
            code = int(path[len("/status/"):])
            self.answer(code, ("status %d" % code).encode())
        elif path == "/echo":
            self.answer(200, head + body)
        elif path == "/slow":
            time.sleep(int(q.get("ms", "1000")) / 1000.0)
            self.answer(200, b"late")
        elif path == "/big":
            size = int(q.get("size", "0"))
            pause = int(q.get("pause", "0")) / 1000.0
            nolength = q.get("nolength") == "1"
            self.send_response(200)
            if nolength:
                self.send_header("Connection", "close")
                self.close_connection = True
            else:
                self.send_header("Content-Length", str(size))
            self.end_headers()
            sent = 0
            try:
                while sent < size:
                    n = min(1024, size - sent)
                    self.wfile.write(b"x" * n)
                    self.wfile.flush()
                    sent += n
                    if pause:
                        time.sleep(pause)
            except OSError:
                self.close_connection = True
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", q.get("size", "100"))
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            time.sleep(float(q.get("sec", "5")))
            self.close_connection = True
        elif path == "/cuthead":
            # The status line and half a header field, then the connection ends.
            self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: appli")
            self.wfile.flush()
            self.close_connection = True
        elif path == "/auth":
            expected = "Basic " + base64.b64encode((q.get("user", "") + ":" + q.get("pass", "")).encode()).decode()
            if self.headers.get("Authorization") == expected:
                self.answer(200, b"welcome")
            else:
                self.answer(401, b"denied", [("WWW-Authenticate", 'Basic realm="test"')])
        elif path == "/redirect":
            self.answer(302, b"moved", [("Location", q.get("to", "/echo"))])
        elif path == "/loop":
            self.answer(302, b"moved", [("Location", "/loop")])
        elif path == "/page":
            with open(os.path.join(HERE, "onlineTest.xml"), "rb") as f:
                self.answer(200, f.read(), [("Content-Type", "text/xml")])
        else:
            self.answer(404, b"not here")

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def silent_listener():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    held = []

    def run():
        while True:
            conn, _ = s.accept()
            held.append(conn)  # kept open, never read or answered

    threading.Thread(target=run, daemon=True).start()
    return s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", default=None)
    parser.add_argument("--cert", default=None)
    parser.add_argument("--key", default=None)
    args = parser.parse_args()
    Handler.log_file = args.log
    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    silent = silent_listener()
    sys.stdout.write("PORT %d\nSILENT %d\n" % (server.server_address[1], silent))
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
