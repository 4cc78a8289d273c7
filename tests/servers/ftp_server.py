#!/usr/bin/env python3
"""Loopback FTP server for the network tests: one user with a password and
full rights in --root. Prints "PORT <n>" once it listens.

With --tls-dir DIR it makes a throwaway self-signed certificate for
127.0.0.1, writes it to DIR/cert.pem (for the client to trust) and demands
TLS (AUTH TLS, PROT P) on the control and data connections. Without it the
server refuses AUTH TLS, as a server (or a peer in between) that strips the
TLS offer does. With --command-log FILE it appends the verb of every command
it receives (never an argument) to FILE, one a line."""
import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def make_certificate(folder):
    import ipaddress
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID
    import datetime

    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")])
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (x509.CertificateBuilder()
            .subject_name(name).issuer_name(name)
            .public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(minutes=5))
            .not_valid_after(now + datetime.timedelta(days=1))
            .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]),
                           critical=False)
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .sign(key, hashes.SHA256()))
    cert_path = os.path.join(folder, "cert.pem")
    key_path = os.path.join(folder, "key.pem")
    fd = os.open(key_path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    with open(cert_path, "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    return cert_path, key_path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--user", default="velm")
    ap.add_argument("--password", default="secret")
    ap.add_argument("--tls-dir")
    ap.add_argument("--command-log")
    args = ap.parse_args()
    logging.basicConfig(level=logging.DEBUG if os.environ.get("VELM4_FTP_DEBUG") else logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    if args.tls_dir:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class DataChannel(TLS_DTPHandler):
            # curl starts the data connection's handshake before it sends
            # RETR or STOR; the stock handler closes a data connection that
            # turns readable that early.
            def readable(self):
                if self._ssl_accepting or self._ssl_want_read:
                    return True
                if not self.receive and not self._initialized:
                    return False
                return self.receive

        handler = TLS_FTPHandler
        handler.dtp_handler = DataChannel
        handler.certfile, handler.keyfile = make_certificate(args.tls_dir)
        handler.tls_control_required = True
        handler.tls_data_required = True
    else:
        handler = FTPHandler
    if args.command_log:
        log_path = args.command_log

        class Logging(handler):
            def pre_process_command(self, line, cmd, arg):
                with open(log_path, "a") as f:
                    f.write(cmd + "\n")
                return super().pre_process_command(line, cmd, arg)

        handler = Logging
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0  # no penalty delay in tests
    handler.passive_ports = None
    handler.masquerade_address = None
    server = FTPServer(("127.0.0.1", args.port), handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
