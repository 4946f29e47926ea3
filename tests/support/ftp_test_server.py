#!/usr/bin/python3
"""A loopback FTP server for the picture upload's tests, over pyftpdlib.

It listens on 127.0.0.1 on a free port, prints "PORT <n>" on a line of its own once it
listens, and serves one account whose home folder is --home. Every command it receives is
appended to --log as {"cmd": "USER", "tls": bool} (the command's name only, never its
argument), in order.

Modes:
  tls        explicit TLS (AUTH TLS) required on the control and the data connections,
             with --cert and --key
  plain      no TLS at all: AUTH is not understood
  readonly   as tls, but the account may only change folder, list and read

It stops on SIGTERM, or by itself after --lifetime seconds.
"""

import argparse
import json
import logging
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", required=True, choices=["tls", "plain", "readonly"])
    parser.add_argument("--home", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--lifetime", type=int, default=300)
    args = parser.parse_args()

    logging.getLogger("pyftpdlib").setLevel(logging.ERROR)

    authorizer = DummyAuthorizer()
    permissions = "elr" if args.mode == "readonly" else "elradfmw"
    authorizer.add_user(args.user, args.password, args.home, perm=permissions)

    base = FTPHandler if args.mode == "plain" else TLS_FTPHandler

    class RecordingHandler(base):
        def pre_process_command(self, line, cmd, arg):
            record = {"cmd": cmd, "tls": bool(getattr(self, "_ssl_established", False))}
            with open(args.log, "a", encoding="utf-8") as f:
                f.write(json.dumps(record) + "\n")
            return super().pre_process_command(line, cmd, arg)

    class EagerTlsDtpHandler(TLS_DTPHandler):
        # A client may make the data connection's TLS handshake before it sends the transfer
        # command; the handler would take the handshake's first bytes for a closed channel.
        def readable(self):
            return self._ssl_accepting or super().readable()

    RecordingHandler.authorizer = authorizer
    RecordingHandler.banner = "loopback picture server ready"
    if args.mode != "plain":
        RecordingHandler.certfile = args.cert
        RecordingHandler.keyfile = args.key
        RecordingHandler.tls_control_required = True
        RecordingHandler.tls_data_required = True
        RecordingHandler.dtp_handler = EagerTlsDtpHandler

    server = FTPServer(("127.0.0.1", 0), RecordingHandler)

    def stop(*_):
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGALRM, stop)
    signal.alarm(args.lifetime)

    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(timeout=1.0)


if __name__ == "__main__":
    main()
