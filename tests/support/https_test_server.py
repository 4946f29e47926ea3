#!/usr/bin/python3
"""A loopback HTTPS server for the mail tests: an OAuth 2 token endpoint and an Exchange Web
Services endpoint, over the standard library's http.server and ssl.

It listens on 127.0.0.1 on a free port, prints "PORT <n>" on a line of its own once it
listens, and appends every request to <spool>/requests.jsonl as
{"method", "path", "headers": {name: value}, "body": base64}, in the order they came.

  POST /token               answers {"access_token": --token, ...}
  POST /EWS/Exchange.asmx   answers the operation named by the request's body (GetFolder,
                            CreateItem, CreateAttachment, SendItem) with canned success

--fail asks for an error instead:
  oauth              the token endpoint answers 400 {"error": "invalid_client", ...}
  401                the Exchange endpoint answers 401 with a WWW-Authenticate error
  fault:<Operation>  that operation answers 500 with a SOAP fault
  error:<Operation>  that operation answers 200 with ResponseClass="Error", ErrorAccessDenied
  echo               the token endpoint answers 400 with the client secret and the password it
                     received in its error description
  echo401            the Exchange endpoint answers 401 with the bearer token it received in its
                     WWW-Authenticate error description
  echoenc            as echo, with the client secret and the password percent-encoded in lower
                     case, form-encoded ("+" for blanks) and in base64
  echoenc401         as echo401, with the token percent-encoded in lower case and in base64
  big:<n>            the token endpoint answers 200 with <n> bytes and no length, until the
                     client goes away
  bigdeclared:<n>    the same, its length of <n> bytes announced first

GET /<name>                answers the file <name> of the folder --files (404 without it or
                            the file), without announcing its length

It stops on SIGTERM, or by itself after --lifetime seconds.
"""

import argparse
import base64
import http.server
import json
import os
import re
import signal
import ssl
import sys
import threading
import urllib.parse

SOAP_HEAD = ('<?xml version="1.0" encoding="utf-8"?>'
             '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/">'
             '<s:Header><h:ServerVersionInfo MajorVersion="15" MinorVersion="20" MajorBuildNumber="7452"'
             ' MinorBuildNumber="28" Version="V2018_01_08"'
             ' xmlns:h="http://schemas.microsoft.com/exchange/services/2006/types"/></s:Header>'
             '<s:Body xmlns:m="http://schemas.microsoft.com/exchange/services/2006/messages"'
             ' xmlns:t="http://schemas.microsoft.com/exchange/services/2006/types">')
SOAP_TAIL = '</s:Body></s:Envelope>'

OPERATIONS = ["GetFolder", "CreateItem", "CreateAttachment", "SendItem"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--spool", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--token", default="test-access-token")
    parser.add_argument("--store", default="Reception Mailbox")
    parser.add_argument("--fail", default="")
    parser.add_argument("--files", default="")
    parser.add_argument("--lifetime", type=float, default=300.0)
    args = parser.parse_args()
    os.makedirs(args.spool, exist_ok=True)
    lock = threading.Lock()
    state = {"attachments": 0}

    def response_message(operation, inner):
        return ('<m:%sResponse><m:ResponseMessages><m:%sResponseMessage ResponseClass="Success">'
                '<m:ResponseCode>NoError</m:ResponseCode>%s</m:%sResponseMessage></m:ResponseMessages>'
                '</m:%sResponse>' % (operation, operation, inner, operation, operation))

    def success(operation):
        if operation == "GetFolder":
            inner = ('<m:Folders><t:Folder><t:FolderId Id="AQMkRoot" ChangeKey="AQAAAA=="/>'
                     '<t:DisplayName>%s</t:DisplayName><t:TotalCount>0</t:TotalCount>'
                     '<t:ChildFolderCount>14</t:ChildFolderCount></t:Folder></m:Folders>'
                     % args.store.replace("&", "&amp;").replace("<", "&lt;"))
        elif operation == "CreateItem":
            inner = '<m:Items><t:Message><t:ItemId Id="AAMkItem1" ChangeKey="CQAAAA-0"/></t:Message></m:Items>'
        elif operation == "CreateAttachment":
            with lock:
                state["attachments"] += 1
                n = state["attachments"]
            inner = ('<m:Attachments><t:FileAttachment><t:AttachmentId Id="AAMkAtt%d" RootItemId="AAMkItem1"'
                     ' RootItemChangeKey="CQAAAA-%d"/></t:FileAttachment></m:Attachments>' % (n, n))
        else:
            inner = ''
        return SOAP_HEAD + response_message(operation, inner) + SOAP_TAIL

    def error(operation):
        return SOAP_HEAD + (
            '<m:%sResponse><m:ResponseMessages><m:%sResponseMessage ResponseClass="Error">'
            '<m:MessageText>The caller has not been granted the right to send as this mailbox.</m:MessageText>'
            '<m:ResponseCode>ErrorAccessDenied</m:ResponseCode><m:DescriptiveLinkKey>0</m:DescriptiveLinkKey>'
            '</m:%sResponseMessage></m:ResponseMessages></m:%sResponse>'
            % (operation, operation, operation, operation)) + SOAP_TAIL

    def fault():
        return ('<?xml version="1.0" encoding="utf-8"?>'
                '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><s:Fault>'
                '<faultcode xmlns:a="http://schemas.microsoft.com/exchange/services/2006/types">a:ErrorSchemaValidation'
                '</faultcode><faultstring xml:lang="en-US">The request failed schema validation: the element'
                ' Message is not valid.</faultstring></s:Fault></s:Body></s:Envelope>')

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, format, *arguments):
            pass

        def answer(self, status, content_type, body, headers=()):
            data = body.encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(data)

        def do_GET(self):
            with lock:
                with open(os.path.join(args.spool, "requests.jsonl"), "a", encoding="utf-8") as f:
                    f.write(json.dumps({"method": self.command, "path": self.path,
                                        "headers": {k: v for k, v in self.headers.items()},
                                        "body": ""}) + "\n")
            name = urllib.parse.unquote(self.path.lstrip("/"))
            path = os.path.join(args.files, name) if args.files else ""
            if not args.files or "/" in name or name in ("", ".", "..") or not os.path.isfile(path):
                self.answer(404, "text/plain", "not found")
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            try:
                with open(path, "rb") as f:
                    while True:
                        chunk = f.read(65536)
                        if not chunk:
                            break
                        self.wfile.write(chunk)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                pass

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            with lock:
                with open(os.path.join(args.spool, "requests.jsonl"), "a", encoding="utf-8") as f:
                    f.write(json.dumps({"method": self.command, "path": self.path,
                                        "headers": {k: v for k, v in self.headers.items()},
                                        "body": base64.b64encode(body).decode("ascii")}) + "\n")
            if self.path == "/token" and args.fail.startswith(("big:", "bigdeclared:")):
                kind, size = args.fail.split(":")
                size = int(size)
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                if kind == "bigdeclared":
                    self.send_header("Content-Length", str(size))
                self.send_header("Connection", "close")
                self.end_headers()
                self.close_connection = True
                chunk = b" " * 65536
                sent = 0
                try:
                    while sent < size:
                        self.wfile.write(chunk[:min(len(chunk), size - sent)])
                        sent += len(chunk)
                except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                    pass
                return
            if self.path == "/token":
                if args.fail == "echoenc":
                    form = urllib.parse.parse_qs(body.decode("ascii", "replace"))
                    texts = []
                    for name in ("client_secret", "password"):
                        value = form.get(name, [""])[0]
                        lower = re.sub(r"%[0-9A-F]{2}", lambda m: m.group(0).lower(),
                                       urllib.parse.quote(value, safe=""))
                        texts += [lower, urllib.parse.quote_plus(value),
                                  base64.b64encode(value.encode("utf-8")).decode("ascii")]
                    self.answer(400, "application/json", json.dumps({
                        "error": "invalid_grant",
                        "error_description": "Not valid: " + " | ".join(texts)}))
                elif args.fail == "echo":
                    form = urllib.parse.parse_qs(body.decode("ascii", "replace"))
                    self.answer(400, "application/json", json.dumps({
                        "error": "invalid_grant",
                        "error_description": "Neither %s nor %s is valid" % (
                            form.get("client_secret", [""])[0], form.get("password", [""])[0])}))
                elif args.fail == "oauth":
                    self.answer(400, "application/json", json.dumps({
                        "error": "invalid_client",
                        "error_description": "AADSTS7000215: Invalid client secret provided."}))
                else:
                    self.answer(200, "application/json", json.dumps({
                        "token_type": "Bearer", "expires_in": 3599, "access_token": args.token}))
                return
            if self.path != "/EWS/Exchange.asmx":
                self.answer(404, "text/plain", "not found")
                return
            if args.fail == "echoenc401":
                token = self.headers.get("Authorization", "")[7:]
                lower = re.sub(r"%[0-9A-F]{2}", lambda m: m.group(0).lower(),
                               urllib.parse.quote(token, safe=""))
                self.answer(401, "text/html", "", [(
                    "WWW-Authenticate",
                    'Bearer error="invalid_token", error_description="The token %s (%s) has expired"'
                    % (lower, base64.b64encode(token.encode("utf-8")).decode("ascii")))])
                return
            if args.fail == "echo401":
                self.answer(401, "text/html", "", [(
                    "WWW-Authenticate",
                    'Bearer error="invalid_token", error_description="The token %s has expired"'
                    % self.headers.get("Authorization", "")[7:])])
                return
            if args.fail == "401":
                self.answer(401, "text/html", "", [(
                    "WWW-Authenticate",
                    'Bearer client_id="00000002-0000-0ff1-ce00-000000000000", '
                    'error="invalid_token", error_description="The token has expired"')])
                return
            text = body.decode("utf-8", "replace")
            match = re.search(r"<m:(%s)\b" % "|".join(OPERATIONS), text)
            operation = match.group(1) if match else ""
            if not operation:
                self.answer(500, "text/xml; charset=utf-8", fault())
            elif args.fail == "fault:" + operation:
                self.answer(500, "text/xml; charset=utf-8", fault())
            elif args.fail == "error:" + operation:
                self.answer(200, "text/xml; charset=utf-8", error(operation))
            else:
                self.answer(200, "text/xml; charset=utf-8", success(operation))

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)

    def stop(*_):
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    timer = threading.Timer(args.lifetime, stop)
    timer.daemon = True
    timer.start()
    server.serve_forever()
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
