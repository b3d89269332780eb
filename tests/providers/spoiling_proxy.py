#!/usr/bin/env python3
"""An HTTP proxy on 127.0.0.1 in front of a stand-in, for the tests of failing services:
some requests pass, the others are spoiled.

Usage: spoiling_proxy.py UPSTREAM_PORT MODE SPARE_REGEX
MODE "500": a spoiled request is answered HTTP 500 "Internal trouble" (the stand-in never
sees it); "cut": it reaches the stand-in, whose answer comes back with its head and half
of its body before the connection is closed; "cutnolength": the same, but the head
announces no length (as a server or gateway that closes the connection to end the body
may send it), so only the answer's form can tell it is cut; "page": a maintenance page,
"200 OK" and text/html, in place of the answer; "trickle": the stand-in's answer, head and
body, a byte a second (so no pause is long, but the whole never comes in time); "silent":
the request is taken and nothing ever comes back; "endless": "200 OK" as JSON without a
length and then bytes without end; "cuthead": a status line and a header field of JSON,
then the connection is closed inside the head; "wronglist": "200 OK" with the JSON list
[{"foo":1,"bar":"x"}], whose element has none of the fields a reader asks for. Requests whose request line matches
SPARE_REGEX (the logins) pass unchanged. Prints "PORT n" once it listens.
"""
import re
import socket
import socketserver
import sys
import time

UPSTREAM, MODE, SPARE = int(sys.argv[1]), sys.argv[2], re.compile(sys.argv[3])


def read_message(f):
    """The head and body of one HTTP message (by Content-Length), or (None, None) at the end."""
    head = b""
    while True:
        line = f.readline()
        if not line:
            return None, None
        head += line
        if line in (b"\r\n", b"\n"):
            break
    length = 0
    for field in head.split(b"\r\n")[1:]:
        name, _, value = field.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    return head, f.read(length) if length else b""


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        while True:
            head, body = read_message(self.rfile)
            if head is None:
                return
            line = head.split(b"\r\n", 1)[0].decode("latin-1")
            spare = SPARE.search(line) is not None
            if not spare and MODE == "page":
                text = b"<html><body><h1>Scheduled maintenance</h1><p>Back at 06:00.</p></body></html>"
                self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                 b"Content-Length: %d\r\n\r\n%s" % (len(text), text))
                self.wfile.flush()
                continue
            if not spare and MODE == "silent":
                time.sleep(3600)
                return
            if not spare and MODE == "endless":
                self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[")
                block = b"0," * 32768
                try:
                    while True:
                        self.wfile.write(block)
                except OSError:
                    return  # the client went away
            if not spare and MODE == "cuthead":
                self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n")
                self.wfile.flush()
                return
            if not spare and MODE == "wronglist":
                text = b'[{"foo":1,"bar":"x"}]'
                self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                 b"Content-Length: %d\r\n\r\n%s" % (len(text), text))
                self.wfile.flush()
                continue
            if not spare and MODE == "500":
                text = b"Internal trouble"
                self.wfile.write(b"HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain\r\n"
                                 b"Content-Length: %d\r\n\r\n%s" % (len(text), text))
                self.wfile.flush()
                continue
            with socket.create_connection(("127.0.0.1", UPSTREAM)) as up:
                up.sendall(head + body)
                rhead, rbody = read_message(up.makefile("rb"))
            if rhead is None:
                return
            if spare:
                self.wfile.write(rhead + rbody)
                self.wfile.flush()
                continue
            if MODE == "trickle":
                try:
                    for i in range(len(rhead + rbody)):
                        self.wfile.write((rhead + rbody)[i:i + 1])
                        self.wfile.flush()
                        time.sleep(1)
                except OSError:
                    pass  # the client went away
                return
            if MODE == "cutnolength":
                lines = [l for l in rhead.split(b"\r\n")[:-2]
                         if not l.lower().startswith((b"content-length:", b"connection:"))]
                self.wfile.write(b"\r\n".join(lines) + b"\r\nConnection: close\r\n\r\n" + rbody[:len(rbody) // 2])
                self.wfile.flush()
                return
            # The head promises the whole body; half of it comes, then the line goes dead.
            self.wfile.write(rhead + rbody[:len(rbody) // 2] if rbody else rhead[:len(rhead) // 2])
            self.wfile.flush()
            return


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
