#!/usr/bin/env python3
"""A TCP proxy on 127.0.0.1 in front of a MariaDB server, for the tests of failing services:
the greeting, the login and every statement pass, until the client sends a statement whose
text holds MARKER; the server's answer to the execution of that statement comes back cut in
the middle (its first half), then both connections are closed.

Usage: cutting_mysql_proxy.py UPSTREAM_PORT MARKER. Prints "PORT n" once it listens.
The client protocol in clear (the test server has no TLS): packets of a 3-byte length, a
sequence byte and the payload, whose first byte is the command (3 a query, 0x16 a
statement's preparation, 0x17 its execution).
"""
import select
import socket
import socketserver
import sys
import time

UPSTREAM, MARKER = int(sys.argv[1]), sys.argv[2].encode()
COM_QUERY, COM_STMT_PREPARE, COM_STMT_EXECUTE = 0x03, 0x16, 0x17


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        client = self.request
        up = socket.create_connection(("127.0.0.1", UPSTREAM))
        pending = b""  # the client's bytes not yet split into packets
        marked = False  # the statement of MARKER was prepared
        armed = False  # its answer is the one to cut
        try:
            while True:
                ready, _, _ = select.select([client, up], [], [])
                if client in ready:
                    data = client.recv(65536)
                    if not data:
                        return
                    pending += data
                    while len(pending) >= 4:
                        size = int.from_bytes(pending[:3], "little")
                        if len(pending) < 4 + size:
                            break
                        payload, pending = pending[4:4 + size], pending[4 + size:]
                        command = payload[:1]
                        if command in (bytes([COM_QUERY]), bytes([COM_STMT_PREPARE])) and MARKER in payload:
                            marked = True
                            armed = command == bytes([COM_QUERY])
                        elif marked and command == bytes([COM_STMT_EXECUTE]):
                            armed = True
                    up.sendall(data)
                if up in ready:
                    if armed:
                        # Gather the answer for a moment, pass its first half, then go dead.
                        answer = b""
                        deadline = time.monotonic() + 0.5
                        while time.monotonic() < deadline:
                            r, _, _ = select.select([up], [], [], max(0.0, deadline - time.monotonic()))
                            if not r:
                                break
                            chunk = up.recv(65536)
                            if not chunk:
                                break
                            answer += chunk
                        client.sendall(answer[:max(1, len(answer) // 2)])
                        return
                    data = up.recv(65536)
                    if not data:
                        return
                    client.sendall(data)
        except OSError:
            pass
        finally:
            up.close()
            try:
                client.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            client.close()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
