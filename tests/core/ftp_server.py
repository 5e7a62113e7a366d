#!/usr/bin/python3
"""An FTP or FTPS (explicit TLS) server for the publishing tests: one user, one folder.

The password comes from the environment variable FTP_TEST_PASSWORD. With --command-log FILE
every command line the client sends (passwords too: test passwords only) is logged there. With --full-after N
every store after the first N is refused with 452, as by a server whose disk is full.
"""
import argparse
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--port", type=int, required=True)
parser.add_argument("--root", required=True)
parser.add_argument("--user", required=True)
parser.add_argument("--full-after", type=int, default=-1)
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--command-log", help="append every command the client sends to this file")
args = parser.parse_args()

authorizer = DummyAuthorizer()
authorizer.add_user(args.user, os.environ["FTP_TEST_PASSWORD"], args.root, perm="elradfmwMT")

base = TLS_FTPHandler if args.cert else FTPHandler


class Handler(base):
    stored = 0

    def pre_process_command(self, line, cmd, arg):
        if args.command_log:
            with open(args.command_log, "a", encoding="utf-8", errors="replace") as log:
                log.write(line + "\n")
        return super().pre_process_command(line, cmd, arg)

    def ftp_STOR(self, file, mode="w"):
        if 0 <= args.full_after <= Handler.stored:
            self.respond("452 Insufficient storage space.")
            return
        Handler.stored += 1
        return super().ftp_STOR(file, mode)


class DataHandler(TLS_DTPHandler):
    # A client may start the data connection's TLS handshake before it sends the transfer
    # command (curl does); the handshake must go on while the channel is not yet receiving.
    def readable(self):
        return getattr(self, "_ssl_accepting", False) or super().readable()


Handler.authorizer = authorizer
Handler.banner = "test server ready"
Handler.auth_failed_timeout = 0.1
if args.cert:
    Handler.certfile = args.cert
    Handler.keyfile = args.key
    Handler.tls_control_required = True
    Handler.tls_data_required = True
    Handler.dtp_handler = DataHandler

server = FTPServer(("127.0.0.1", args.port), Handler)
server.serve_forever()
