#!/usr/bin/env python3
"""The real Tarnwell.exe e-mails its results through a real SMTP server.

    email_program_tests.py SOURCE_DIR BUILD_DIR

aiosmtpd listens on 127.0.0.1, offers AUTH LOGIN without TLS and requires it
before MAIL, and keeps every message with the login that sent it. Each run
copies the client into a folder of its own with an "Email Settings" section
that names that server, runs one folder test, and reads what arrived.
"""
import base64
import datetime
import email
import email.policy
import email.utils
import os
import re
import socket
import subprocess
import sys
import threading
import time
import unittest

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

SOURCE, BUILD = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(SOURCE, "tests"))
from test_files import exit_code, free_port, log_rows, program_folder, wait_for, wine_path  # noqa: E402
sys.path.insert(0, os.path.join(SOURCE, "tests", "peers"))
import smtp_tls_peer  # noqa: E402
WINE_RUN = os.path.join(SOURCE, "tests", "harness", "wine-run")
CLIENT_EXE = os.path.join(BUILD, "bin", "Tarnwell.exe")
TWDRIVE = os.path.join(BUILD, "bin", "twdrive.exe")
TRUST_ROOT = os.path.join(BUILD, "bin", "trust_root.exe")
PROBE = os.path.join(BUILD, "bin", "email_probe.exe")
WINE_LOADER = os.environ.get("WINELOADER") or "wine"
GOLDEN = os.path.join(SOURCE, "tests", "client", "email_results.golden.html")
PEER = os.path.join(SOURCE, "tests", "peers", "fake_peer.py")
WAIT = 90  # a cold Wine start can take most of a minute

MAIN_CLASS = "FORM_TARNWELL_MAINTWL_CLASS:"
START, EMAIL = 1, 1007  # client/windows/MainWindow.h: IDC_MAIN_START, IDC_MAIN_EMAIL
USER, PASSWORD = "tw-user", "tw-pass"
SENDER, RECIPIENTS = "tarnwell@lab.test", "ops@lab.test, boss@lab.test"
SCRAMBLE_KEY = "40721"  # the build's password key (client/CMakeLists.txt)
RESULTS, ALERT = "Tarnwell Results", "Tarnwell ALERT!!  Results are below 100,000 bps"
REFUSED = "535 5.7.8 Authentication credentials invalid"  # the refused login's own reply
REFUSED_MESSAGE = "554 5.7.1 Refused for the test"
COMM_ERROR = 69


def scrambled(password):
    """The stored form that every build reads: XOR with the key, upper-case hex."""
    key = SCRAMBLE_KEY.encode()
    return "".join("%02X" % (b ^ key[i % len(key)]) for i, b in enumerate(password.encode(), start=1))


def drive(*args):
    r = subprocess.run([WINE_RUN, TWDRIVE] + [str(a) for a in args], capture_output=True, text=True,
                       timeout=WAIT + 30)
    return r.returncode, r.stdout.strip()


class Mailbox:
    """What the SMTP server took: each message with its envelope and the login that sent it."""

    def __init__(self):
        self.lock = threading.Lock()
        self.messages = []
        self.logins = {}
        self.tried = []  # every password a login was tried with
        self.refuse_next = None  # a reply that refuses the next message after it has come

    def authenticate(self, server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login == USER.encode() \
            and auth_data.password == PASSWORD.encode()
        if isinstance(auth_data, LoginPassword):
            with self.lock:
                self.tried.append(auth_data.password)
        if ok:
            with self.lock:
                self.logins[id(session)] = (mechanism, auth_data.login.decode(), auth_data.password.decode())
        return AuthResult(success=ok, handled=False)

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.messages.append({"from": envelope.mail_from, "to": list(envelope.rcpt_tos),
                                  "login": self.logins.get(id(session)), "tls": session.ssl is not None,
                                  "message": email.message_from_bytes(envelope.content, policy=email.policy.compat32),
                                  "arrived": time.time()})
            refusal, self.refuse_next = self.refuse_next, None
        return refusal or "250 2.0.0 Message accepted"

    def count(self):
        with self.lock:
            return len(self.messages)

    def message(self, index):
        """The message of that number once it has come."""
        wait_for(lambda: self.count() > index)
        with self.lock:
            return self.messages[index] if len(self.messages) > index else None


def settings(port, password=PASSWORD, default_settings="", server="127.0.0.1", stored=None):
    """The e-mail settings; the password scrambled, or `stored` as it stands."""
    return ("[Email Settings]\r\nNotifications=1\r\nAlert(Kb)=1\r\nServer=%s\r\nPort=%d\r\n"
            "From=%s\r\nTo=%s\r\nAuthenticate=1\r\nUser=%s\r\nPassword=%s\r\n" % (
                server, port, SENDER, RECIPIENTS, USER, scrambled(password) if stored is None else stored)) \
        + default_settings


def trusting_authority(folder):
    """The TLS tests' certificates, with the prefix trusting their authority
    until untrust() is called."""
    authority = smtp_tls_peer.TestAuthority(folder)
    authority.trust(WINE_LOADER, TRUST_ROOT)
    return authority


def untrust(authority):
    authority.trust(WINE_LOADER, TRUST_ROOT, add=False)


def options(email_field, folder="{DATA}"):
    """A folder test of two 1,000,000-byte packets in Mbps, logged (Average)."""
    return "(%s,0,1000000,2,0,0,0,1,%s,1)" % (folder, email_field)


class Client:
    """Tarnwell.exe in a folder of its own with its settings file and a folder to test."""

    def __init__(self, settings_text, args=(), env=None):
        self.dir = program_folder(CLIENT_EXE)
        self.data = os.path.join(self.dir, "data")
        os.mkdir(self.data)
        with open(os.path.join(self.dir, "TWL_Settings.ini"), "w", newline="") as f:
            f.write(settings_text.replace("{DATA}", wine_path(self.data)))
        args = [a.replace("{DATA}", wine_path(self.data)) for a in args]
        self.proc = subprocess.Popen([WINE_RUN, os.path.join(self.dir, "Tarnwell.exe")] + args, cwd=self.dir,
                                     env=dict(env or os.environ, TW_TIMEOUT=str(WAIT * 3)),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.main = None

    def window(self):
        rc, self.main = drive("wait-window", MAIN_CLASS, WAIT * 1000)
        if rc != 0:
            raise AssertionError("the main window did not come")
        return self.main

    def wait(self):
        return exit_code(self.proc, WAIT)

    def close(self):
        if self.proc.poll() is None and self.main:
            drive("close", self.main)
        return self.wait()

    def log_row(self):
        return log_rows(os.path.join(self.dir, "TWL Log.csv"))[-1]


def read_text(path):
    with open(path) as f:
        return f.read()


class FakePeer:
    """The test-protocol peer on 127.0.0.1 while the block runs; its port."""

    def __init__(self, *args):
        self.dir = program_folder(CLIENT_EXE)
        self.ready = os.path.join(self.dir, "port")
        self.proc = subprocess.Popen([sys.executable, PEER, "--ready", self.ready, "--record",
                                      os.path.join(self.dir, "record.txt"), "--seconds", str(WAIT * 2)] + list(args))

    def __enter__(self):
        port = wait_for(lambda: os.path.exists(self.ready) and read_text(self.ready).strip(), 10)
        if not port:
            self.proc.kill()
            raise RuntimeError("the fake peer did not start")
        return int(port)

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait(timeout=WAIT)


def html_lines(message):
    """The lines of the message's one part, which must be its HTML part."""
    parts = message.get_payload()
    assert isinstance(parts, list) and [p.get_content_type() for p in parts] == ["text/html"], \
        [p.get_content_type() for p in parts] if isinstance(parts, list) else "not multipart"
    assert parts[0].get_param("charset") == "iso-8859-1"
    assert parts[0]["Content-Transfer-Encoding"] == "7bit"
    text = parts[0].get_payload()
    assert text.endswith("\r\n"), repr(text[-20:])
    return text[:-2].split("\r\n")


FIGURE = re.compile(r"^(.*: (?:</span>)?)([0-9.,]+)((?:&nbsp;)*)([0-9.,]+)((?:</span>)?<br>)$")
PER_PACKET, TO_COMPLETE, BYTES, BITS, THROUGHPUT = 11, 12, 13, 14, 16  # body lines of the figures
WRITE_SPEED_FIELD, READ_SPEED_FIELD, WRITE_TIME_FIELD, READ_TIME_FIELD = 10, 12, 14, 15


def number(text):
    return float(text.replace(",", ""))


def this_computer():
    """The name, address and MAC address of this computer as the sandbox gives them, not as the client
    found them: the host name, the address it resolves to, and the hardware address of the adapter that
    holds it (none for the loopback adapter, which answers no ARP)."""
    name = socket.gethostname()
    address = socket.gethostbyname(name)
    mac = ""
    for line in subprocess.run(["ip", "-o", "-4", "addr"], capture_output=True, text=True).stdout.splitlines():
        fields = line.split()
        if fields[3].split("/")[0] == address:
            with open("/sys/class/net/%s/type" % fields[1]) as f:
                loopback = f.read().strip() == "772"
            with open("/sys/class/net/%s/address" % fields[1]) as f:
                mac = "" if loopback else f.read().strip().upper().replace(":", "-")
    return name, address, mac


def masked(lines, test, row, packets):
    """The body with the date, the times and the speeds masked, once each
    figure is checked: its padding, the times to complete and the speeds
    against the log row's, the bits against the bytes and the speeds, each
    packet's time inside the whole. The computer's name, address and MAC
    address come from the sandbox."""
    out, figures = [], {}
    for n, line in enumerate(lines):
        line = re.sub(r"\(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\)", "({DATE})", line)
        if n in (PER_PACKET, TO_COMPLETE, BYTES, BITS, THROUGHPUT):
            m = FIGURE.match(line)
            test.assertIsNotNone(m, line)
            write, pad = m.group(2), len(m.group(3)) // 6
            test.assertEqual(pad, max(0, 23 - len(write)), line)
            figures[n] = (write, m.group(4))
            line = m.group(1) + "{W}{R}" + m.group(5)
        out.append(line)
    test.assertEqual(figures[TO_COMPLETE], (row[WRITE_TIME_FIELD], row[READ_TIME_FIELD]))
    test.assertEqual(figures[THROUGHPUT], (row[WRITE_SPEED_FIELD], row[READ_SPEED_FIELD]))
    for side in (0, 1):
        bits, bytes_ = number(figures[BITS][side]), number(figures[BYTES][side])
        test.assertLessEqual(abs(bits - 8 * bytes_), 8, figures)
        test.assertAlmostEqual(bits / 1e6, number(figures[THROUGHPUT][side]), delta=0.01 + bits / 1e12)
        test.assertLessEqual(number(figures[PER_PACKET][side]) * packets,
                             number(figures[TO_COMPLETE][side]) * 1.001 + 1e-7, figures)
    name, address, mac = this_computer()
    golden = [g.replace("{COMPUTER}", name).replace("{IP}", address).replace("{MAC}", mac)
              for g in open(GOLDEN, encoding="latin-1").read().splitlines()]
    return out, golden


class EmailProgramTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.box = Mailbox()
        cls.port = free_port()
        cls.smtp = Controller(cls.box, hostname="127.0.0.1", port=cls.port, authenticator=cls.box.authenticate,
                              auth_required=True, auth_require_tls=False)
        cls.smtp.start()
        # The same server on the submission side: STARTTLS before anything
        # else, and the login only inside it.
        cls.authority = trusting_authority(os.path.join(program_folder(CLIENT_EXE), "certificates"))
        cls.tls_port = free_port()
        cls.tls_smtp = Controller(cls.box, hostname="127.0.0.1", port=cls.tls_port,
                                  authenticator=cls.box.authenticate, auth_required=True, require_starttls=True,
                                  tls_context=cls.authority.context(cls.authority.trusted))
        cls.tls_smtp.start()

    @classmethod
    def tearDownClass(cls):
        cls.smtp.stop()
        cls.tls_smtp.stop()
        untrust(cls.authority)

    def check_envelope(self, got, subject, tls=False):
        self.assertEqual(got["tls"], tls)
        self.assertEqual(got["from"], SENDER)
        self.assertEqual(got["to"], ["ops@lab.test", "boss@lab.test"])
        self.assertEqual(got["login"], ("LOGIN", USER, PASSWORD))
        m = got["message"]
        self.assertEqual(m["Subject"], subject)
        self.assertEqual(m["From"], SENDER)
        self.assertEqual(m["To"], RECIPIENTS)
        self.assertIsNone(m["Cc"])
        self.assertIsNone(m["Bcc"])
        self.assertEqual(m["X-Mailer"], "Tarnwell 3.5.0")
        self.assertEqual(m["MIME-Version"], "1.0")
        self.assertEqual(m.get_content_type(), "multipart/mixed")
        self.assertRegex(m.get_param("boundary"), r"^Boundary\.[0-9A-F]{32}$")

    def check_date(self, got, zone):
        """The Date header carries the zone, and with it names the moment it came."""
        date = got["message"]["Date"]
        self.assertRegex(date, r"^[A-Z][a-z]{2}, \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d [+-]\d{4}$")
        self.assertTrue(date.endswith(" " + zone), date)
        sent = email.utils.parsedate_to_datetime(date)
        arrived = datetime.datetime.fromtimestamp(got["arrived"], datetime.timezone.utc)
        self.assertLess(abs((arrived - sent).total_seconds()), 600, date)

    def test_unattended_run_mails_the_results_with_the_advice(self):
        first = self.box.count()
        client = Client(settings(self.port), ["/D3", options(1)], env=dict(os.environ, TZ="Asia/Kolkata"))
        self.assertEqual(client.wait(), 0)
        got = self.box.message(first)
        self.assertIsNotNone(got, "no message came")
        self.assertEqual(self.box.count(), first + 1)
        self.check_envelope(got, RESULTS)
        self.check_date(got, "+0530")
        row = client.log_row()
        lines, golden = masked(html_lines(got["message"]), self, row, 2)
        # The option list is upper-cased, its folder too.
        golden = [g.replace("{FOLDER}", wine_path(client.data).upper()) for g in golden]
        self.assertEqual(lines, golden)

    def test_graphical_start_mails_after_every_test_without_the_advice(self):
        first = self.box.count()
        defaults = ("[Default Settings]\r\nTestFolder={DATA}\r\nPacketSize(KB)=1000\r\nPackets=2\r\n"
                    "PrinterTips=0\r\nBinaryDisplay=0\r\nDisplaySpeed=1\r\nLogFile=1\r\nSimTests=0\r\n"
                    "ContTests=0\r\nDiskCache=0\r\nUpdateCheck=0\r\nWaitTime=10\r\nDelete Test File=1\r\n"
                    "[Registration Information]\r\nVersion=3.5.0\r\n")
        client = Client(settings(self.port, default_settings=defaults).replace("Notifications=1", "Notifications=2"),
                        env=dict(os.environ, TZ="UTC"))
        try:
            main = client.window()
            self.assertEqual(drive("click", main, START)[0], 0)
            got = self.box.message(first)
            self.assertIsNotNone(got, "no message came")
        finally:
            client.close()
        self.check_envelope(got, RESULTS)
        self.check_date(got, "+0000")
        lines, golden = masked(html_lines(got["message"]), self, client.log_row(), 2)
        golden = [g.replace("{FOLDER}", wine_path(client.data)) for g in golden]
        cut = golden.index("<br>" + "-" * 90 + "<br><br>")
        self.assertEqual(lines, golden[:cut] + golden[-3:])
        self.assertEqual(self.box.count(), first + 1)

    def test_alert_then_the_email_button(self):
        first = self.box.count()
        self.box.refuse_next = REFUSED_MESSAGE
        client = Client(settings(self.port), ["/D1", options(100000, folder="Z:\\NO\\SUCH\\FOLDER")])
        try:
            main = client.window()
            # The folder cannot take the test files: that box comes first, the alert after it.
            self.assertEqual(drive("press-msgbox", "File Error", 1, WAIT * 1000)[0], 0)
            got = self.box.message(first)
            self.assertIsNotNone(got, "no alert came")
            self.check_envelope(got, ALERT)
            self.assertIn("Error creating test file...(76) Path not found", "\n".join(html_lines(got["message"])))
            # The server refused it: the box says so, and the alert is not sent again.
            rc, box = drive("msgbox", "TWL Emailer", WAIT * 1000)
            self.assertEqual(box.splitlines()[:2], ["TWL Emailer", "Error sending E-mail! " + REFUSED_MESSAGE])
            self.assertEqual(drive("press-msgbox", "TWL Emailer", 1)[0], 0)
            self.assertTrue(wait_for(lambda: drive("state", main, EMAIL)[1].startswith("enabled")))
            self.assertEqual(drive("click", main, EMAIL)[0], 0)
            again = self.box.message(first + 1)
            self.assertIsNotNone(again, "the Email button sent nothing")
            self.check_envelope(again, RESULTS)
        finally:
            client.close()
        self.assertEqual(self.box.count(), first + 2)

    def test_alert_is_decided_once_from_the_kind_emailed(self):
        """Log 4 shows all three kinds in turn and ends on Average; the first
        packet is held 2 s, so its write is the Minimum, far below the others.
        Only an Average below the threshold alerts."""
        for threshold, alert in ((8000000, False), (1000000000, True)):
            with self.subTest(threshold=threshold):
                first = self.box.count()
                with FakePeer("--first-pause", "2") as port:
                    client = Client(settings(self.port), ["/D3", "(127.0.0.1:%d,0,1000000,4,0,0,0,1,%d,4)" % (
                        port, threshold)])
                    self.assertEqual(client.wait(), 0)
                rows = log_rows(os.path.join(client.dir, "TWL Log.csv"))[-3:]
                self.assertEqual([r[16] for r in rows], [" (Average)", " (Maximum)", " (Minimum)"])
                write_minimum, write_average = float(rows[2][10].replace(",", "")), float(rows[0][10].replace(",", ""))
                self.assertLess(write_minimum, threshold / 1e6)
                self.assertEqual(write_average > threshold / 1e6, not alert, rows[0])
                if alert:
                    got = self.box.message(first)
                    self.assertIsNotNone(got, "no alert came")
                    self.check_envelope(got, "Tarnwell ALERT!!  Results are below 1,000,000,000 bps")
                self.assertEqual(self.box.count(), first + (1 if alert else 0))

    def test_refused_login(self):
        first = self.box.count()
        client = Client(settings(self.port, password="wrong"), ["/D1", options(1)])
        try:
            client.window()
            rc, box = drive("msgbox", "TWL Emailer", WAIT * 1000)
            self.assertEqual(rc, 0, "no box")
            self.assertEqual(box.splitlines()[:2], ["TWL Emailer", "Error sending E-mail! " + REFUSED])
            self.assertEqual(drive("press-msgbox", "TWL Emailer", 1)[0], 0)
        finally:
            client.close()

        # Unattended, nothing is shown: the run ends at once, with the exit code that says the alert never left.
        client = Client(settings(self.port, password="wrong"), ["/D3", options(1)])
        self.assertEqual(client.wait(), COMM_ERROR)
        self.assertEqual(client.log_row()[16], " (Average)")
        self.assertEqual(self.box.count(), first)

    def test_an_address_with_a_nul_in_the_settings_file_is_refused(self):
        """The settings file is read as it stands, so a NUL byte in it stays
        in the address: the message is refused before the server is reached,
        with the Status of an address that would end its line early."""
        cases = [("From", SENDER, "tarnwell@lab.test\0>", "tarnwell@lab.test >"),
                 ("To", RECIPIENTS, RECIPIENTS + "\0evil@lab.test", "boss@lab.test evil@lab.test")]
        with smtp_tls_peer.SmtpTlsPeer("plain", user=USER, password=PASSWORD) as peer:
            for key, stored, value, shown in cases:
                with self.subTest(key):
                    text = settings(peer.port).replace("%s=%s\r\n" % (key, stored), "%s=%s\r\n" % (key, value))
                    self.assertIn("\0", text)
                    client = Client(text, ["/D1", options(1)])
                    try:
                        client.window()
                        rc, box = drive("msgbox", "TWL Emailer", WAIT * 1000)
                        self.assertEqual(rc, 0, "no box")
                        self.assertEqual(box.splitlines()[:2],
                                         ["TWL Emailer", "Error sending E-mail! Bad E-mail address: " + shown])
                        self.assertEqual(drive("press-msgbox", "TWL Emailer", 1)[0], 0)
                    finally:
                        client.close()
            self.assertEqual(peer.heard, [])

    def test_a_damaged_password_is_never_sent(self):
        """The password as this user's protection stores it, then damaged as
        a copy or an edit damages it: unattended runs side by side. The whole
        one logs in; each damaged one reads as no password, so the login is
        tried with none and refused, never with the junk the old unscrambling
        makes of any text."""
        r = subprocess.run([WINE_LOADER, PROBE, "--stored", PASSWORD], capture_output=True, text=True, timeout=WAIT)
        stored = r.stdout.strip()
        self.assertRegex(stored, r"^([0-9A-F]{2}){100,}$", r.stderr)
        forms = {"whole": stored, "last digit cut": stored[:-1], "ZZ after": stored + "ZZ", "0 before": "0" + stored,
                 "' x' after": stored + " x", "cut to 99 bytes": stored[:198]}
        first = self.box.count()
        with self.box.lock:
            tried_before = len(self.box.tried)
        clients = {name: Client(settings(self.port, stored=value), ["/D3", options(1)])
                   for name, value in forms.items()}
        codes = {name: client.wait() for name, client in clients.items()}
        self.assertEqual(codes, dict((name, 0 if name == "whole" else COMM_ERROR) for name in forms))
        with self.box.lock:
            tried = self.box.tried[tried_before:]
        self.assertEqual(sorted(tried), [b""] * (len(forms) - 1) + [PASSWORD.encode()])
        self.assertEqual(self.box.count(), first + 1)
        self.check_envelope(self.box.message(first), RESULTS)

    def test_results_go_inside_tls_where_the_server_offers_it(self):
        first = self.box.count()
        client = Client(settings(self.tls_port, server="localhost"), ["/D3", options(1)])
        self.assertEqual(client.wait(), 0)
        got = self.box.message(first)
        self.assertIsNotNone(got, "no message came")
        self.check_envelope(got, RESULTS, tls=True)

    def test_a_certificate_that_does_not_hold_fails_before_the_login(self):
        """Unattended, with a certificate from an authority the system does
        not know: the run ends with the e-mail's exit code, and nothing of the
        login or the message went out."""
        context = self.authority.context(self.authority.unknown_issuer)
        with smtp_tls_peer.SmtpTlsPeer("tls", context, USER, PASSWORD) as peer:
            client = Client(settings(peer.port, server="localhost"), ["/D2", options(1)])
            self.assertEqual(client.wait(), COMM_ERROR)
        self.assertEqual([line.split(" ")[0] for line in peer.lines(False)], ["EHLO", "STARTTLS"])
        self.assertEqual(peer.lines(True), [])
        self.assertEqual(peer.messages, [])
        for secret in (PASSWORD.encode(), base64.b64encode(PASSWORD.encode()), USER.encode()):
            self.assertNotIn(secret, peer.plain_bytes)

    def test_every_bound_holds_inside_tls(self):
        """Servers that hold the handshake or, inside TLS, the replies, one
        that puts a reply of its own after the reply to STARTTLS, and one
        that closes TLS and goes on in clear: each send ends within a few
        times its Timeout, with the TLS failure, the empty Status of a reply
        that never came whole, or the close that no reply follows."""
        timeout = 1500
        failed = "Secure connection to E-mail server failed: localhost"
        # Bytes that came in clear after the reply to STARTTLS are no reply from inside TLS.
        cases = [("hs-silent", failed), ("hs-flood", failed), ("hs-inject", failed), ("tls-silent", ""),
                 ("tls-endless", ""), ("tls-huge", ""), ("tls-trickle", ""),
                 ("tls-close", "E-mail server closed the connection: localhost")]
        context = self.authority.context(self.authority.trusted)
        for mode, status in cases:
            with self.subTest(mode):
                with smtp_tls_peer.SmtpTlsPeer(mode, context, USER, PASSWORD) as peer:
                    r = subprocess.run([WINE_LOADER, PROBE, "localhost", str(peer.port), str(timeout), USER,
                                        PASSWORD], capture_output=True, text=True, timeout=WAIT)
                    result, shown, took = (r.stdout.split("\n") + ["", "", ""])[:3]
                    self.assertEqual((result, shown), ("1", status), r.stdout + r.stderr)
                    self.assertLess(int(took), 8 * timeout)
                self.assertEqual([line.split(" ")[0] for line in peer.lines(False)], ["EHLO", "STARTTLS"])
                self.assertEqual([line.split(" ")[0] for line in peer.lines(True)],
                                 ["EHLO"] if mode.startswith("tls-") else [])
                self.assertNotIn(base64.b64encode(PASSWORD.encode()), peer.plain_bytes)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])
