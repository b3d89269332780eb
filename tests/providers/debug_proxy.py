#!/usr/bin/env python3
"""A local debugging proxy on 127.0.0.1 (port 8888 unless --port says otherwise), as
the web-service providers use one when "FiddlerDebug" is on: plain requests in
absolute form are forwarded, CONNECT opens a tunnel (TLS stays end to end).

Prints "PORT <n>" once listening, or "BUSY" and exits 3 when the port is taken. Each
request line received is printed as "REQ <line>".
"""
import argparse
import select
import socket
import socketserver
import sys
import threading
import urllib.parse

PRINT = threading.Lock()


def say(text):
    with PRINT:
        print(text, flush=True)


def pipe(a, b):
    socks = [a, b]
    while True:
        ready, _, _ = select.select(socks, [], [], 30)
        if not ready:
            return
        for s in ready:
            data = s.recv(65536)
            if not data:
                return
            (b if s is a else a).sendall(data)


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.request.recv(65536)
            if not chunk:
                return
            head += chunk
        line = head.split(b"\r\n", 1)[0].decode("latin-1")
        say("REQ " + line)
        method, target, _ = line.split(" ", 2)
        if method == "CONNECT":
            host, port = target.rsplit(":", 1)
            upstream = socket.create_connection((host, int(port)))
            self.request.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            pipe(self.request, upstream)
            return
        url = urllib.parse.urlsplit(target)
        path = url.path + ("?" + url.query if url.query else "")
        rest = head.split(b"\r\n", 1)[1]
        upstream = socket.create_connection((url.hostname, url.port or 80))
        # One request per connection: the client's next one comes on a new connection.
        rest = b"\r\n".join(h for h in rest.split(b"\r\n") if not h.lower().startswith(b"connection:"))
        upstream.sendall(("%s %s HTTP/1.1\r\n" % (method, path)).encode("latin-1") + b"Connection: close\r\n" + rest)
        pipe(self.request, upstream)


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=8888)
    args = ap.parse_args()
    try:
        server = Server(("127.0.0.1", args.port), Handler)
    except OSError:
        print("BUSY", flush=True)
        return 3
    say("PORT %d" % server.server_address[1])
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
