#!/usr/bin/env python3
"""A map tile server for the tile cache's tests, on 127.0.0.1 only.

Prints "PORT <n>" once ready. Paths:
  /A/<z>/<x>/<y>.png       200 with a PNG-like body of 300 bytes naming the tile
  /small/<z>/<x>/<y>.png   200 with a body of 100 bytes (too small to be a tile)
  /slow/<z>/<x>/<y>.png    the tile, after 2 s, sent in pieces
  /count                   the number of tile requests so far, as text
  /paths                   the paths asked for, one a line
"""
import http.server
import socketserver
import threading
import time

LOCK = threading.Lock()
PATHS = []


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def send(self, body, code=200, ctype="image/png"):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/count":
            with LOCK:
                self.send(str(len(PATHS)).encode(), ctype="text/plain")
            return
        if self.path == "/paths":
            with LOCK:
                self.send("\n".join(PATHS).encode(), ctype="text/plain")
            return
        with LOCK:
            PATHS.append(self.path)
        name = ("tile " + self.path).encode()
        if self.path.startswith("/small/"):
            self.send((name + b" " * 100)[:100])
        elif self.path.startswith("/slow/"):
            body = (b"\x89PNG" + name + b"." * 300)[:300]
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for i in range(0, len(body), 10):
                self.wfile.write(body[i:i + 10])
                self.wfile.flush()
                time.sleep(0.1)
        elif self.path.startswith("/A/"):
            self.send((b"\x89PNG" + name + b"." * 300)[:300])
        else:
            self.send(b"missing", 404, "text/plain")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
