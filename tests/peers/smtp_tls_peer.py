"""An SMTP server on 127.0.0.1 that offers STARTTLS, and the test certificate
authority that its certificates come from.

TestAuthority makes, with the openssl command, a certificate authority that
the Wine prefix is told to trust (tests/client/trust_root.cpp), another that
it is not, and server certificates for the name localhost and for another
name, one long expired and one that is valid only from next year. SmtpTlsPeer serves one mode for all its connections and records every
line it hears, and whether it heard it in clear or inside TLS:

    tls      lists STARTTLS, and AUTH LOGIN only inside TLS
    refuse   lists STARTTLS and answers it "454 4.7.0 TLS not available"
    cut      lists STARTTLS, answers it 220, and closes once the handshake began
    plain    lists no STARTTLS, and AUTH LOGIN in clear

and modes that misbehave as broken or hostile servers do, each for as long
as the client stays (at most HOLD seconds):

    hs-silent    answers STARTTLS 220, then never answers the handshake
    hs-flood     answers STARTTLS 220, then sends bytes without end
    hs-inject    answers STARTTLS 220 with a reply after it in the same piece,
                 as a man in the middle would, then goes on as tls
    tls-silent   inside TLS, never answers
    tls-endless  inside TLS, answers EHLO with lines without end
    tls-huge     inside TLS, answers EHLO with one line longer than any reply
    tls-trickle  inside TLS, answers EHLO one byte at a time, without end
    tls-close    inside TLS, answers EHLO by closing TLS (close_notify), then
                 goes on in clear with a reply to it
"""
import base64
import datetime
import os
import select
import socket
import ssl
import subprocess
import threading
import time

REFUSED_TLS = "454 4.7.0 TLS not available due to temporary reason"
HOLD = 30


def _openssl(*args, cwd):
    subprocess.run(["openssl"] + list(args), cwd=cwd, check=True, capture_output=True)


class TestAuthority:
    """Certificates in a folder of their own, made once per test program."""

    def __init__(self, folder):
        self.folder = folder
        self.serial = 0x1000  # of the certificates with dates of their own
        os.makedirs(folder, exist_ok=True)
        for ca in ("trusted-ca", "unknown-ca"):
            _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca + ".key", "-out", ca + ".pem",
                     "-days", "2", "-subj", "/CN=Tarnwell test %s" % ca,
                     "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
        _openssl("x509", "-in", "trusted-ca.pem", "-outform", "DER", "-out", "trusted-ca.der", cwd=folder)
        self.trusted = self._server("trusted-ca", "localhost")
        self.other_name = self._server("trusted-ca", "mail.other.test")
        self.unknown_issuer = self._server("unknown-ca", "localhost")
        self.expired = self._server("trusted-ca", "localhost", "expired", ("20200101000000Z", "20200201000000Z"))
        later = datetime.datetime.now(datetime.timezone.utc).year + 1
        self.not_yet_valid = self._server("trusted-ca", "localhost", "not-yet-valid",
                                          ("%d0101000000Z" % later, "%d0101000000Z" % (later + 1)))
        self.ca_der = os.path.join(folder, "trusted-ca.der")

    def _server(self, ca, name, label="", dates=None):
        """A server certificate valid from now for two days, or between the two dates given."""
        stem = "%s-%s%s" % (ca, name, "-" + label if label else "")
        with open(os.path.join(self.folder, stem + ".ext"), "w") as f:
            f.write("subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n" % name)
        _openssl("req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", stem + ".key", "-out", stem + ".csr",
                 "-subj", "/CN=%s" % name, cwd=self.folder)
        if not dates:
            _openssl("x509", "-req", "-in", stem + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                     "-CAcreateserial", "-days", "2", "-extfile", stem + ".ext", "-out", stem + ".pem",
                     cwd=self.folder)
        else:
            # Only the ca command sets dates of its choice: it wants a database
            # of its own, and a serial number of its own for each certificate.
            self.serial += 1
            with open(os.path.join(self.folder, "ca.cnf"), "w") as f:
                f.write("[ca]\ndefault_ca = test\n[test]\ndatabase = index.txt\nnew_certs_dir = .\n"
                        "serial = ca.serial\ndefault_md = sha256\nunique_subject = no\npolicy = any\n"
                        "[any]\ncommonName = supplied\n")
            open(os.path.join(self.folder, "index.txt"), "w").close()
            with open(os.path.join(self.folder, "ca.serial"), "w") as f:
                f.write("%X\n" % self.serial)
            _openssl("ca", "-batch", "-config", "ca.cnf", "-cert", ca + ".pem", "-keyfile", ca + ".key",
                     "-in", stem + ".csr", "-out", stem + ".pem", "-startdate", dates[0],
                     "-enddate", dates[1], "-extfile", stem + ".ext", "-notext", cwd=self.folder)
        return os.path.join(self.folder, stem + ".pem"), os.path.join(self.folder, stem + ".key")

    def context(self, certificate):
        """A server's TLS context with one of the certificates above."""
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(*certificate)
        return ctx

    def trust(self, loader, trust_root_exe, add=True):
        """Adds the trusted authority to the prefix's Root store (or takes it out)."""
        r = subprocess.run([loader, trust_root_exe, "add" if add else "remove", self.ca_der],
                           capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            raise RuntimeError("trust_root failed: %s %s" % (r.stdout, r.stderr))


class SmtpTlsPeer:
    """The server while the block runs; .port, .heard [(secure, line)], .plain_bytes, .messages."""

    def __init__(self, mode, context=None, user="", password=""):
        self.mode, self.context, self.user, self.password = mode, context, user, password
        self.lock = threading.Lock()
        self.heard, self.messages, self.plain_bytes = [], [], b""
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.stopping = False
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.threads = []

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopping = True
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=5).close()
        except OSError:
            pass
        self.thread.join(30)
        for t in self.threads:
            t.join(30)
        self.listener.close()

    def _accept(self):
        while True:
            s, _ = self.listener.accept()
            if self.stopping:
                s.close()
                return
            t = threading.Thread(target=self._serve, args=(s,), daemon=True)
            self.threads.append(t)
            t.start()

    def _hold(self, sock, piece, once=False, pause=0.0):
        """Sends the piece again and again (or once, or nothing) until the client goes or HOLD runs out."""
        end = time.monotonic() + HOLD
        sent = False
        while time.monotonic() < end:
            if piece and not (once and sent):
                try:
                    sock.sendall(piece)
                except OSError:
                    return
                sent = True
            if select.select([sock], [], [], 0.05)[0]:
                try:
                    data = sock.recv(65536)
                except ssl.SSLWantReadError:
                    data = b"?"
                except OSError:
                    return
                if not data:
                    return
            if pause:
                time.sleep(pause)

    @staticmethod
    def _close_tls(tls_sock):
        """Sends close_notify without waiting for the client's, and gives the
        connection back to be spoken on in clear."""
        plain = socket.socket(fileno=os.dup(tls_sock.fileno()))
        tls_sock.setblocking(False)
        try:
            tls_sock.unwrap()
        except (ssl.SSLWantReadError, ssl.SSLError, OSError):
            pass  # the client's close_notify, which it need not send
        plain.setblocking(True)
        return plain

    def lines(self, secure):
        with self.lock:
            return [line for sec, line in self.heard if sec == secure]

    def _serve(self, conn):
        conn.settimeout(60)
        state = {"sock": conn, "secure": False, "buf": b""}

        def send(text):
            state["sock"].sendall(text.encode() + b"\r\n")

        def read_line():
            while b"\n" not in state["buf"]:
                data = state["sock"].recv(65536)
                if not data:
                    return None
                if not state["secure"]:
                    with self.lock:
                        self.plain_bytes += data
                state["buf"] += data
            line, state["buf"] = state["buf"].split(b"\n", 1)
            text = line.rstrip(b"\r").decode("latin-1")
            with self.lock:
                self.heard.append((state["secure"], text))
            return text

        try:
            send("220 localhost ESMTP ready")
            sender, recipients = None, []
            while True:
                line = read_line()
                if line is None:
                    return
                verb = line.split(" ", 1)[0].upper()
                if verb in ("EHLO", "HELO"):
                    offers = []
                    if verb == "EHLO":
                        if not state["secure"] and self.mode != "plain":
                            offers.append("STARTTLS")
                        if state["secure"] or self.mode == "plain":
                            offers.append("AUTH LOGIN")
                        offers.append("8BITMIME")
                    reply = ["localhost"] + offers
                    for n, text in enumerate(reply):
                        send(("250 " if n == len(reply) - 1 else "250-") + text)
                elif verb == "STARTTLS":
                    if self.mode == "refuse":
                        send(REFUSED_TLS)
                        continue
                    injected = "\r\n250 2.0.0 injected" if self.mode == "hs-inject" else ""
                    send("220 2.0.0 Ready to start TLS" + injected)
                    if self.mode == "cut":
                        conn.recv(10)  # the first bytes of the handshake
                        return
                    if self.mode in ("hs-silent", "hs-flood"):
                        self._hold(conn, b"\x16\x03\x03\x00\x40" + b"\x00" * 4091 if self.mode == "hs-flood" else b"")
                        return
                    try:
                        state["sock"] = self.context.wrap_socket(conn, server_side=True)
                    except (ssl.SSLError, OSError):
                        return  # the client refused the certificate
                    state["secure"], state["buf"] = True, b""
                    if self.mode == "tls-close":
                        if read_line() is not None:
                            plain = self._close_tls(state["sock"])
                            try:
                                self._hold(plain, b"250 localhost in clear\r\n", once=True)
                            finally:
                                plain.close()
                        return
                    if self.mode.startswith("tls-"):
                        if read_line() is not None:
                            self._hold(state["sock"], {"tls-silent": b"", "tls-endless": b"250-x" * 20 + b"\r\n",
                                                       "tls-huge": b"250 " + b"x" * 200000 + b"\r\n",
                                                       "tls-trickle": b"2"}[self.mode],
                                       once=self.mode == "tls-huge", pause=0.1 if self.mode == "tls-trickle" else 0)
                        return
                elif verb == "AUTH":
                    send("334 VXNlcm5hbWU6")
                    user = read_line()
                    send("334 UGFzc3dvcmQ6")
                    password = read_line()
                    if user is None or password is None:
                        return
                    ok = (base64.b64decode(user).decode() == self.user and
                          base64.b64decode(password).decode() == self.password)
                    send("235 2.7.0 Authentication successful" if ok else "535 5.7.8 Authentication failed")
                elif verb == "MAIL":
                    sender, recipients = line[10:].strip("<>"), []
                    send("250 2.1.0 OK")
                elif verb == "RCPT":
                    recipients.append(line[8:].strip("<>"))
                    send("250 2.1.5 OK")
                elif verb == "DATA":
                    send("354 End data with <CR><LF>.<CR><LF>")
                    body = []
                    while True:
                        part = read_line()
                        if part is None:
                            return
                        if part == ".":
                            break
                        body.append(part)
                    with self.lock:
                        self.messages.append({"from": sender, "to": recipients, "secure": state["secure"],
                                              "lines": body})
                    send("250 2.0.0 Queued")
                elif verb == "QUIT":
                    send("221 2.0.0 Bye")
                    return
                else:
                    send("500 5.5.2 Error: command not recognized")
        except OSError:
            pass
        finally:
            try:
                state["sock"].close()
            except OSError:
                pass
