#!/usr/bin/env python3
"""Loopback HTTP server for the network tests.

Serves files of --root under these prefixes:
  /public/NAME          no authentication
  /basic/NAME           Basic authentication (--user, --password, --realm)
  /digest/NAME          Digest authentication, MD5, qop=auth
  /status/CODE          an empty answer with that status
  /redirect/NAME        302 to /public/NAME
  /credredirect/KIND/NAME  302 to http://name:secret@HOST/KIND/NAME, HOST
                        being the Host the request named
  /away/[HOST:]PORT/NAME  302 to http://HOST:PORT/NAME: another origin when
                        PORT is another server's, HOST another name of this
                        machine, or the request came over https (HOST as the
                        request named when not given)
  /echo                 the request line and headers as the body, then a
                        POST's body
  /chunks/N/SIZE        N chunks of SIZE bytes of 'x', flushed one by one
  /slow/NAME            the file, one byte every 0.2 s (for cancelling)
  /paced/NAME           the file, 1000 bytes every 0.05 s (a transfer that
                        takes a while, for its progress)
  /unsized/NAME         the same without Content-Length, the end of the
                        connection ending the body
  /endless/CODE/...     that status and a body that never ends
  /count/PREFIX         how many requests for paths under /PREFIX came in
  /authcount/PREFIX     how many of them carried an Authorization header
  /hangup/NAME          announces the whole file, sends half, hangs up
  /announce/LENGTH/NAME announces Content-Length LENGTH as it stands, sends
                        the file, hangs up (the body is short of a LENGTH
                        larger than the file)
  /stall/NAME           announces the whole file, sends half, then sends
                        nothing more (the connection stays open)
  /attach/SUGGESTED/NAME  the file, with Content-Disposition naming the
                        percent-decoded SUGGESTED as its file name (its
                        bytes as they stand, whatever their charset)
  /gzip/NAME            the file gzip-compressed, with Content-Encoding: gzip
                        whatever the request accepts
A request with an absolute URL (as a client sends to a proxy) is answered
for its path with the header "X-Via-Proxy: 1" added.
POST is answered like GET (the body read and kept for /echo).
--log FILE appends one line per request: the method, the path, the
Authorization header's scheme and whether a Cookie came ("-" when none).
Prints "PORT <n>" on the first line of standard output once it listens.
"""
import argparse
import base64
import gzip
import hashlib
import os
import secrets
import socket
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VelmTestHTTP/1"

    def log_message(self, fmt, *args):
        pass

    # --- helpers ---------------------------------------------------------
    def send_body(self, code, body, extra=None):
        self.send_response(code)
        if self.via_proxy:
            self.send_header("X-Via-Proxy", "1")
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def file_bytes(self, name):
        root = os.path.realpath(self.server.root)
        path = os.path.realpath(os.path.join(root, urllib.parse.unquote(name)))
        if not path.startswith(root + os.sep) or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def serve_file(self, name):
        data = self.file_bytes(name)
        if data is None:
            self.send_body(404, b"not found")
        else:
            self.send_body(200, data, {"Content-Type": "application/octet-stream"})

    def challenge_basic(self):
        self.send_body(401, b"authentication required",
                       {"WWW-Authenticate": 'Basic realm="%s"' % self.server.realm})

    def challenge_digest(self, stale=False):
        nonce = secrets.token_hex(16)
        self.server.nonces.add(nonce)
        value = 'Digest realm="%s", qop="auth", algorithm=MD5, nonce="%s", opaque="%s"' % (
            self.server.realm, nonce, self.server.opaque)
        if stale:
            value += ", stale=true"
        self.send_body(401, b"authentication required", {"WWW-Authenticate": value})

    def basic_ok(self):
        auth = self.headers.get("Authorization", "")
        if not auth.startswith("Basic "):
            return False
        try:
            user, _, password = base64.b64decode(auth[6:]).decode().partition(":")
        except Exception:
            return False
        return user == self.server.user and password == self.server.password

    def digest_ok(self, path):
        auth = self.headers.get("Authorization", "")
        if not auth.startswith("Digest "):
            return False
        fields = {}
        for part in split_fields(auth[7:]):
            k, _, v = part.partition("=")
            fields[k.strip()] = v.strip().strip('"')
        need = ("username", "realm", "nonce", "uri", "response", "qop", "nc", "cnonce")
        if any(k not in fields for k in need):
            return False
        if fields["nonce"] not in self.server.nonces or fields["qop"] != "auth":
            return False
        if fields["username"] != self.server.user or fields["realm"] != self.server.realm:
            return False
        ha1 = md5("%s:%s:%s" % (self.server.user, self.server.realm, self.server.password))
        ha2 = md5("%s:%s" % (self.command, fields["uri"]))
        expect = md5("%s:%s:%s:%s:%s:%s" % (ha1, fields["nonce"], fields["nc"], fields["cnonce"],
                                            fields["qop"], ha2))
        return secrets.compare_digest(expect, fields["response"])

    # --- dispatch --------------------------------------------------------
    def do_HEAD(self):
        self.do_GET()

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.answer(self.rfile.read(length) if length > 0 else b"")

    def do_GET(self):
        self.answer(b"")

    def answer(self, request_body):
        target = self.path
        self.via_proxy = False
        if target.startswith("http://"):
            self.via_proxy = True
            target = urllib.parse.urlsplit(target).path or "/"
        path = urllib.parse.urlsplit(target).path
        self.server.log.append(path)
        if self.headers.get("Authorization"):
            self.server.authlog.append(path)
        if self.server.logfile:
            scheme = (self.headers.get("Authorization") or "-").split(" ")[0]
            cookie = "present" if self.headers.get("Cookie") else "-"
            with open(self.server.logfile, "a") as f:
                f.write("%s %s Authorization: %s Cookie: %s\n" % (self.command, path, scheme, cookie))
        parts = path.split("/", 2)
        kind = parts[1] if len(parts) > 1 else ""
        rest = parts[2] if len(parts) > 2 else ""
        if kind == "public":
            self.serve_file(rest)
        elif kind == "basic":
            if self.basic_ok():
                self.serve_file(rest)
            else:
                self.challenge_basic()
        elif kind == "digest":
            if self.digest_ok(path):
                self.serve_file(rest)
            else:
                self.challenge_digest()
        elif kind == "status":
            try:
                code = int(rest)
            except ValueError:
                code = 400
            self.send_body(code, b"")
        elif kind == "redirect":
            self.send_body(302, b"", {"Location": "/public/" + rest})
        elif kind == "credredirect":
            host = self.headers.get("Host") or "127.0.0.1"
            self.send_body(302, b"", {"Location": "http://name:secret@%s/%s" % (host, rest)})
        elif kind == "away":
            target, _, name = rest.partition("/")
            host, _, port = target.rpartition(":")
            host = host or (self.headers.get("Host") or "127.0.0.1").rsplit(":", 1)[0]
            self.send_body(302, b"", {"Location": "http://%s:%s/%s" % (host, port, name)})
        elif kind == "echo":
            lines = ["%s %s" % (self.command, self.path)]
            lines += ["%s: %s" % (k, v) for k, v in self.headers.items()]
            self.send_body(200, ("\n".join(lines) + "\n").encode() + request_body)
        elif kind == "chunks":
            n, _, size = rest.partition("/")
            n, size = int(n), int(size)
            self.send_response(200)
            self.send_header("Content-Length", str(n * size))
            self.end_headers()
            for _ in range(n):
                self.wfile.write(b"x" * size)
                self.wfile.flush()
                time.sleep(0.05)
        elif kind == "hangup":
            data = self.file_bytes(rest) or b""
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif kind == "announce":
            length, _, name = rest.partition("/")
            data = self.file_bytes(name) or b""
            self.send_response(200)
            self.send_header("Content-Length", length)
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif kind == "stall":
            data = self.file_bytes(rest) or b""
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            time.sleep(600)  # the client gives up first; the thread ends with the server
        elif kind == "attach":
            suggested, _, name = rest.partition("/")
            data = self.file_bytes(name)
            if data is None:
                self.send_body(404, b"not found")
            else:
                self.send_body(200, data, {
                    "Content-Type": "application/zip",
                    # latin-1 round-trips every byte into the header unchanged
                    "Content-Disposition": 'attachment; filename="%s"'
                    % urllib.parse.unquote_to_bytes(suggested).decode("latin-1")})
        elif kind == "gzip":
            data = self.file_bytes(rest)
            if data is None:
                self.send_body(404, b"not found")
            else:
                self.send_body(200, gzip.compress(data, mtime=0), {"Content-Encoding": "gzip"})
        elif kind == "endless":
            code = int(rest.partition("/")[0] or 200)
            self.send_response(code)
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            try:
                while True:
                    self.wfile.write(b"e" * 65536)
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif kind == "count":
            prefix = "/" + rest
            n = sum(1 for p in self.server.log if p.startswith(prefix))
            self.send_body(200, str(n).encode())
        elif kind == "authcount":
            prefix = "/" + rest
            n = sum(1 for p in self.server.authlog if p.startswith(prefix))
            self.send_body(200, str(n).encode())
        elif kind in ("paced", "unsized"):
            data = self.file_bytes(rest)
            if data is None:
                self.send_body(404, b"not found")
                return
            self.send_response(200)
            if kind == "paced":
                self.send_header("Content-Length", str(len(data)))
            else:
                self.send_header("Connection", "close")
                self.close_connection = True
            self.end_headers()
            try:
                for at in range(0, len(data), 1000):
                    self.wfile.write(data[at:at + 1000])
                    self.wfile.flush()
                    time.sleep(0.05)
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif kind == "slow":
            data = self.file_bytes(rest) or b""
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            try:
                for b in data:
                    self.wfile.write(bytes([b]))
                    self.wfile.flush()
                    time.sleep(0.2)
            except (BrokenPipeError, ConnectionResetError):
                pass
        else:
            self.send_body(404, b"not found")


def split_fields(text):
    """Splits a Digest field list at commas outside quotes."""
    out, cur, quoted = [], "", False
    for ch in text:
        if ch == '"':
            quoted = not quoted
        if ch == "," and not quoted:
            out.append(cur)
            cur = ""
        else:
            cur += ch
    if cur.strip():
        out.append(cur)
    return out



def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--user", default="velm")
    ap.add_argument("--password", default="secret")
    ap.add_argument("--realm", default="velm test")
    ap.add_argument("--log", help="append a line per request (path, Authorization scheme) to this file")
    ap.add_argument("--tls-dir", help="serve https with a throwaway certificate written to DIR/cert.pem")
    args = ap.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.root = args.root
    server.user, server.password, server.realm = args.user, args.password, args.realm
    server.nonces = set()
    server.opaque = secrets.token_hex(8)
    server.log = []
    server.authlog = []
    server.logfile = args.log
    if args.tls_dir:
        import ssl
        from ftp_server import make_certificate
        cert, key = make_certificate(args.tls_dir)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
