#!/usr/bin/env python3
"""Send Test Email of the real Tarnwell.exe's configuration dialog.

    config_email_tests.py SOURCE_DIR BUILD_DIR

The e-mail tests' SMTP server (aiosmtpd on 127.0.0.1, email_program_tests.py)
listens twice: without authentication, and with AUTH LOGIN required. The
Email page's fields are typed over the stored ones and each send is read
from the server and from the "TWL Emailer" box; Cancel then leaves the
settings file as it was.
"""
import os
import re
import subprocess
import sys
import unittest

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP

SOURCE, BUILD = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(SOURCE, "tests"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "client"))
import email_program_tests as mail  # noqa: E402  the server's mailbox, its login, and the client runner
import smtp_tls_peer as tls_peer  # noqa: E402
from test_files import free_port, wait_for  # noqa: E402

CONFIG_CLASS, CONFIG_CAPTION = "FORM_TARNWELL_CONFIGTWL_CLASS:", "Advanced Configuration"
EMAIL_PAGE_CLASS = "FORM_TARNWELL_CONFIGTWL2_CLASS:"
# client/windows/MainWindow.h, client/config/ConfigWindow.h and client/config/ConfigEmailPage.h
TOOLBAR, CONFIG_BUTTON = 5100, 5104
CANCEL = 2
SERVER, PORT, FROM, TO, AUTHENTICATE, USER, PASSWORD, SEND_TEST = 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013
SUBJECT = "Test Email from Tarnwell"
BODY = "If you received this message, then your email server is set up correctly."
SENT = "Email(s) sent okay."
REFUSED_TO = "nobody@lab.test"
THIRTY = ", ".join("recipient-%02d.of-the-operations-team-at-the-lab@lab.test" % n for n in range(30))
REFUSED_RCPT = "550 5.1.1 <nobody@lab.test>: Recipient address rejected"

# Stored settings that the test e-mail must not use: it takes the fields as they stand.
SETTINGS = ("[Email Settings]\r\nNotifications=1\r\nAlert(Kb)=1\r\nServer=stored.invalid\r\nPort=25\r\n"
            "From=stored@lab.test\r\nTo=stored@lab.test\r\nAuthenticate=0\r\nUser=stored\r\nPassword=\r\n"
            "[Registration Information]\r\nVersion=3.5.0\r\n")


class Mailbox(mail.Mailbox):
    """The e-mail tests' mailbox, which also refuses one recipient and hears
    every greeting command and AUTH in the order they come."""

    def __init__(self):
        super().__init__()
        self.heard = []

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address == REFUSED_TO:
            return REFUSED_RCPT
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 OK"


class Recording(SMTP):
    async def smtp_HELO(self, arg):
        self.event_handler.heard.append("HELO")
        await super().smtp_HELO(arg)

    async def smtp_EHLO(self, arg):
        self.event_handler.heard.append("EHLO")
        await super().smtp_EHLO(arg)

    async def smtp_AUTH(self, arg):
        self.event_handler.heard.append("AUTH " + arg)
        await super().smtp_AUTH(arg)


class RecordingController(Controller):
    def factory(self):
        return Recording(self.handler, **self.SMTP_kwargs)


def drive(*args):
    """twdrive started by the sandbox's Wine loader itself: a third of the
    time of one through wine-run, which first sets the Windows version that
    the driver does not need."""
    loader = os.environ.get("WINELOADER") or "wine"
    r = subprocess.run([loader, mail.TWDRIVE] + [str(a) for a in args], capture_output=True, text=True,
                       timeout=mail.WAIT + 30)
    return r.returncode, r.stdout.strip()


def children(window):
    """The descendants of a window: (hwnd, id, class, text)."""
    rc, out = drive("children", window)
    found = []
    for line in out.splitlines():
        hwnd, ident, cls, text = line.split(" ", 3)
        found.append((hwnd, int(ident), cls, text.strip('"')))
    return found


class TestEmailTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.box = Mailbox()
        cls.open_port, cls.login_port = free_port(), free_port()
        cls.servers = [
            RecordingController(cls.box, hostname="127.0.0.1", port=cls.open_port),
            RecordingController(cls.box, hostname="127.0.0.1", port=cls.login_port,
                                authenticator=cls.box.authenticate, auth_required=True, auth_require_tls=False),
        ]
        for s in cls.servers:
            s.start()

    @classmethod
    def tearDownClass(cls):
        for s in cls.servers:
            s.stop()

    def send(self, page, port, to, toggle_login):
        """Types the port and the recipients, ticks or clears the
        authentication box when asked, and presses Send Test Email; the box's text."""
        for ident, text in ((PORT, str(port)), (TO, to)):
            self.assertEqual(drive("set-text", page, ident, text)[0], 0)
        if toggle_login:
            self.assertEqual(drive("click", page, AUTHENTICATE)[0], 0)
        # Posted after the box's click, so sent with the box as it then stands.
        self.assertEqual(drive("click", page, SEND_TEST)[0], 0)
        rc, box = drive("msgbox", "TWL Emailer", mail.WAIT * 1000)
        self.assertEqual(rc, 0, "no box")
        self.assertEqual(drive("press-msgbox", "TWL Emailer", 1)[0], 0)
        return box.splitlines()[1]

    def email_page(self, main):
        """Opens the configuration dialog from the toolbar and goes to the Email page: the dialog and the page."""
        if drive("toolbar-click", main, TOOLBAR, CONFIG_BUTTON)[0] != 0:
            self.fail("the toolbar's button cannot be clicked; the toolbar: %r; the windows shown: %r" % (
                drive("state", main, TOOLBAR)[1], drive("windows")[1]))
        rc, dialog = drive("wait-caption", CONFIG_CAPTION, mail.WAIT * 1000)
        self.assertEqual(rc, 0, "no dialog")
        page = [c[0] for c in children(dialog) if c[2].startswith(EMAIL_PAGE_CLASS)][0]
        # The focus starts on Ok: on past Cancel to the tabs, and one to the right.
        focus = drive("focus", dialog)[1]
        self.assertEqual(drive("keys", dialog, "TAB", "TAB", "RIGHT")[0], 0)
        if not wait_for(lambda: drive("state", page, SEND_TEST)[1] == "enabled visible", 10):
            self.fail("the Email page did not come: the focus was on %r before the keys and is on %r now; "
                      "Send Test is %r; the windows shown: %r" % (focus, drive("focus", dialog)[1],
                                                                  drive("state", page, SEND_TEST)[1],
                                                                  drive("windows")[1]))
        return dialog, page

    def close_dialog(self, dialog):
        self.assertEqual(drive("click", dialog, CANCEL)[0], 0)
        self.assertTrue(wait_for(lambda: drive("wait-caption", CONFIG_CAPTION, 0)[0] != 0, 10))

    def test_send_test_email_takes_the_fields_as_they_stand(self):
        client = mail.Client(SETTINGS)
        settings_file = os.path.join(client.dir, "TWL_Settings.ini")
        with open(settings_file, "rb") as f:
            before = f.read()
        try:
            dialog, page = self.email_page(client.window())

            for ident, text in ((SERVER, "127.0.0.1"), (FROM, mail.SENDER), (USER, mail.USER),
                                (PASSWORD, mail.PASSWORD)):
                self.assertEqual(drive("set-text", page, ident, text)[0], 0)
            # The stored settings have authentication off: each row says whether the box is then
            # ticked, and what the server hears of the greeting and the login.
            cases = [
                ("authentication off", self.open_port, "ops@lab.test, boss@lab.test", False, SENT, ["HELO"]),
                ("authentication on", self.login_port, "ops@lab.test", True, SENT, ["EHLO", "AUTH LOGIN"]),
                # More than the standard's 998 characters of one header line, which the server enforces.
                ("thirty recipients", self.open_port, THIRTY, False, SENT, ["HELO"]),
                ("a refused recipient", self.open_port, REFUSED_TO, False, "Error sending E-mail! " + REFUSED_RCPT,
                 ["HELO"]),
                ("nothing listening", free_port(), "ops@lab.test", False,
                 "Error sending E-mail! Cannot connect to E-mail server: 127.0.0.1", []),
            ]
            ticked = False
            for name, port, to, login, shown, heard in cases:
                with self.subTest(name):
                    first, heard_before = self.box.count(), len(self.box.heard)
                    self.assertEqual(self.send(page, port, to, login != ticked), shown)
                    self.assertEqual(self.box.heard[heard_before:], heard)
                    ticked = login
                    if shown != SENT:
                        self.assertEqual(self.box.count(), first)
                        continue
                    got = self.box.message(first)
                    self.assertIsNotNone(got, "no message came")
                    self.assertEqual(got["from"], mail.SENDER)
                    self.assertEqual(got["to"], [t.strip() for t in to.split(",")])
                    self.assertEqual(got["login"], ("LOGIN", mail.USER, mail.PASSWORD) if login else None)
                    m = got["message"]
                    self.assertEqual(m["Subject"], SUBJECT)
                    self.assertEqual(re.sub(r"\r?\n", "", m["To"]), to)  # a folded header unfolds to the text
                    parts = m.get_payload()
                    self.assertEqual([p.get_content_type() for p in parts], ["text/plain"])
                    self.assertEqual(parts[0].get_payload(), BODY)
            self.close_dialog(dialog)
        finally:
            client.close()
        with open(settings_file, "rb") as f:
            self.assertEqual(f.read(), before)

    def test_send_test_email_over_starttls(self):
        """Servers that list STARTTLS, and one that does not: the login and the
        message go only inside TLS with a certificate that holds for the
        Server setting, and every other outcome fails before the login, with
        its reason in the box."""
        authority = mail.trusting_authority(os.path.join(mail.program_folder(mail.CLIENT_EXE), "certificates"))
        trusted, other_name, unknown, expired, not_yet_valid = (authority.context(c) for c in (
            authority.trusted, authority.other_name, authority.unknown_issuer, authority.expired,
            authority.not_yet_valid))
        plain_login = ["EHLO", "AUTH", mail.base64.b64encode(mail.USER.encode()).decode(),
                       mail.base64.b64encode(mail.PASSWORD.encode()).decode(), "MAIL", "RCPT", "DATA"]
        # mode, certificate, the box's text, what was heard in clear, whether anything was heard inside TLS
        cases = [
            ("a trusted server", "tls", trusted, SENT, ["EHLO", "STARTTLS"], True),
            ("an unknown issuer", "tls", unknown,
             "Error sending E-mail! E-mail server's certificate is not trusted: localhost",
             ["EHLO", "STARTTLS"], False),
            ("another name", "tls", other_name,
             "Error sending E-mail! E-mail server's certificate is for another name: localhost",
             ["EHLO", "STARTTLS"], False),
            ("an expired certificate", "tls", expired,
             "Error sending E-mail! E-mail server's certificate has expired: localhost", ["EHLO", "STARTTLS"], False),
            ("a certificate valid only from next year", "tls", not_yet_valid,
             "Error sending E-mail! E-mail server's certificate is not valid yet: localhost",
             ["EHLO", "STARTTLS"], False),
            ("a handshake cut", "cut", trusted,
             "Error sending E-mail! Secure connection to E-mail server failed: localhost", ["EHLO", "STARTTLS"], False),
            ("STARTTLS refused", "refuse", trusted, "Error sending E-mail! " + tls_peer.REFUSED_TLS,
             ["EHLO", "STARTTLS"], False),
            ("no STARTTLS listed", "plain", None, SENT, plain_login, False),
        ]
        client = mail.Client(SETTINGS)
        try:
            dialog, page = self.email_page(client.window())
            for ident, text in ((SERVER, "localhost"), (FROM, mail.SENDER), (USER, mail.USER),
                                (PASSWORD, mail.PASSWORD)):
                self.assertEqual(drive("set-text", page, ident, text)[0], 0)
            ticked = False
            for name, mode, context, shown, plain, secure in cases:
                with self.subTest(name):
                    with tls_peer.SmtpTlsPeer(mode, context, mail.USER, mail.PASSWORD) as peer:
                        self.assertEqual(self.send(page, peer.port, "ops@lab.test", not ticked), shown)
                    ticked = True
                    heard = [line.split(" ")[0] for line in peer.lines(False)]
                    self.assertEqual(heard[:len(plain)], plain)
                    if mode != "plain":
                        self.assertEqual(heard, plain)
                        for secret in (mail.PASSWORD.encode(), mail.base64.b64encode(mail.PASSWORD.encode())):
                            self.assertNotIn(secret, peer.plain_bytes)
                    inside = [line.split(" ")[0] for line in peer.lines(True)]
                    if secure:
                        self.assertEqual(inside[:4], ["EHLO", "AUTH",
                                                      mail.base64.b64encode(mail.USER.encode()).decode(),
                                                      mail.base64.b64encode(mail.PASSWORD.encode()).decode()])
                        self.assertEqual(inside[-1], "QUIT")
                    else:
                        self.assertEqual(inside, [])
                    self.assertEqual(len(peer.messages), 1 if shown == SENT else 0)
                    if peer.messages:
                        self.assertEqual(peer.messages[0]["secure"], secure)
                        self.assertIn("Subject: " + SUBJECT, peer.messages[0]["lines"])
            self.close_dialog(dialog)
        finally:
            client.close()
            mail.untrust(authority)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])
