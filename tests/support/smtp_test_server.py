#!/usr/bin/python3
"""A loopback SMTP server for the mail tests, over aiosmtpd.

It listens on 127.0.0.1 on a free port, prints "PORT <n>" on a line of its own once it
listens, and writes what it receives to the spool folder:
  wire.jsonl     every chunk the clients sent, as {"tls": bool, "data": base64}, in order
  auth.jsonl     every login attempt: {"mechanism", "user", "password", "tls", "accepted"}
  mail-<n>.json  each accepted message: {"from", "to": [...], "tls", "mechanism", "user",
                 "password"} (the login of its connection, null without one)
  mail-<n>.eml   the message's bytes as received (a leading dot of a line already removed)

Modes:
  plain      no TLS, no AUTH
  auth       AUTH offered on the plain connection, no STARTTLS
  starttls   STARTTLS required before anything else, AUTH after it
  offer      STARTTLS offered but not required (mail may come in clear), AUTH only after it
  implicit   TLS from the first byte, AUTH offered
  reject     as plain, but recipients named with --refuse get "550"
  stall      as plain, but the answer to MAIL FROM never comes

It stops on SIGTERM, or by itself after --lifetime seconds.
"""

import argparse
import asyncio
import base64
import json
import os
import signal
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", required=True,
                        choices=["plain", "auth", "starttls", "offer", "implicit", "reject", "stall"])
    parser.add_argument("--spool", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--lifetime", type=float, default=300.0)
    args = parser.parse_args()

    os.makedirs(args.spool, exist_ok=True)
    counter = {"mail": 0}

    def append(name, record):
        with open(os.path.join(args.spool, name), "a", encoding="utf-8") as f:
            f.write(json.dumps(record) + "\n")

    def tls_of(server):
        return server.transport is not None and server.transport.get_extra_info("ssl_object") is not None

    class RecordingSMTP(SMTP):
        def data_received(self, data):
            append("wire.jsonl", {"tls": tls_of(self), "data": base64.b64encode(data).decode("ascii")})
            super().data_received(data)

        async def smtp_AUTH(self, arg):
            if arg:
                self.session.test_mechanism = arg.split()[0].upper()
            return await super().smtp_AUTH(arg)

    def authenticator(server, session, envelope, mechanism, auth_data):
        user = password = None
        if isinstance(auth_data, LoginPassword):
            user = auth_data.login.decode("utf-8", "replace")
            password = auth_data.password.decode("utf-8", "replace")
        accepted = user == args.user and password == args.password
        append("auth.jsonl", {"mechanism": mechanism, "user": user, "password": password,
                              "tls": tls_of(server), "accepted": accepted})
        if accepted:
            session.test_login = {"mechanism": mechanism, "user": user, "password": password}
        return AuthResult(success=accepted, handled=False)

    class Handler:
        async def handle_MAIL(self, server, session, envelope, address, mail_options):
            if args.mode == "stall":
                await asyncio.sleep(args.lifetime)
            envelope.mail_from = address
            envelope.mail_options.extend(mail_options)
            return "250 OK"

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address in args.refuse:
                return "550 5.1.1 <%s>: Recipient address rejected: user unknown" % address
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            counter["mail"] += 1
            n = counter["mail"]
            login = getattr(session, "test_login", None) or {}
            with open(os.path.join(args.spool, "mail-%d.eml" % n), "wb") as f:
                f.write(envelope.original_content)
            with open(os.path.join(args.spool, "mail-%d.json" % n), "w", encoding="utf-8") as f:
                json.dump({"from": envelope.mail_from, "to": list(envelope.rcpt_tos),
                           "tls": tls_of(server), "mechanism": login.get("mechanism"),
                           "user": login.get("user"), "password": login.get("password")}, f)
            return "250 2.0.0 Message accepted"

    tls_context = None
    if args.mode in ("starttls", "offer", "implicit"):
        tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls_context.load_cert_chain(args.cert, args.key)

    def make_server():
        return RecordingSMTP(
            Handler(),
            hostname="localhost",
            decode_data=False,
            tls_context=tls_context if args.mode in ("starttls", "offer") else None,
            require_starttls=args.mode == "starttls",
            # aiosmtpd does not know a connection that is TLS from its start, so AUTH is
            # offered there only when it does not ask for STARTTLS first.
            auth_require_tls=args.mode not in ("auth", "implicit"),
            authenticator=authenticator,
        )

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        make_server, host="127.0.0.1", port=0,
        ssl=tls_context if args.mode == "implicit" else None))
    port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)

    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.add_signal_handler(signal.SIGINT, loop.stop)
    loop.call_later(args.lifetime, loop.stop)
    try:
        loop.run_forever()
    finally:
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
