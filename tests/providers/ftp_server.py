#!/usr/bin/env python3
"""An FTP server on 127.0.0.1 for the provider tests: one user, one folder, plain or with
explicit TLS. --spoil CMD=cut closes the session when the command CMD (RETR, MDTM, ...)
comes, --spoil CMD=550 refuses it; --spoil RETR=trickle sends any file as a byte every
0.3 s without end (a little faster than a client's "stalled" limit of a byte a second),
--spoil RETR=endless as 64 KiB blocks without end. Prints "PORT <n>" once it listens."""
import argparse
import logging
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

ap = argparse.ArgumentParser()
ap.add_argument("--folder", required=True)
ap.add_argument("--user", required=True)
ap.add_argument("--password", required=True)
ap.add_argument("--cert")
ap.add_argument("--key")
ap.add_argument("--spoil", action="append", default=[])
args = ap.parse_args()
logging.basicConfig(level=logging.WARNING)

auth = DummyAuthorizer()
auth.add_user(args.user, args.password, args.folder, perm="elr")

handler = FTPHandler
if args.cert:
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class DataHandler(TLS_DTPHandler):
        # libcurl starts the data connection's TLS handshake before it sends the transfer
        # command; 1.5.7 takes a data channel readable before that command for a closed one
        # and drops it, so the handshake is let through here.
        def readable(self):
            if self._ssl_accepting:
                return True
            return super().readable()

    class ControlHandler(TLS_FTPHandler):
        dtp_handler = DataHandler

    ControlHandler.certfile = args.cert
    ControlHandler.keyfile = args.key
    ControlHandler.tls_control_required = True
    ControlHandler.tls_data_required = True
    handler = ControlHandler

if args.spoil:
    class Spoiling(handler):
        pass

    class Endless:
        """A producer without end: slowly (the whole server waits with it) or fast."""
        def __init__(self, slow):
            self.slow = slow

        def more(self):
            if self.slow:
                time.sleep(0.3)
                return b"x"
            return b"x" * 65536

    def spoiler(how):
        def spoil(self, *_):
            if how in ("trickle", "endless"):
                self.push_dtp_data(Endless(how == "trickle"), isproducer=True, cmd="RETR")
            elif how == "cut":
                self.close()
            else:
                self.respond(how + " Failing on purpose.")
        return spoil

    for entry in args.spoil:
        command, _, how = entry.partition("=")
        setattr(Spoiling, "ftp_" + command.upper(), spoiler(how))
        if how in ("trickle", "endless"):
            # A file without end has no size to tell (a client would read only that much).
            setattr(Spoiling, "ftp_SIZE", spoiler("502"))
    handler = Spoiling

handler.authorizer = auth
handler.auth_failed_timeout = 0.1
server = FTPServer(("127.0.0.1", 0), handler)
print("PORT %d" % server.address[1], flush=True)
server.serve_forever()
