#!/usr/bin/env python3
"""The real TWL_Server.exe under Wine, driven by Python clients on 127.0.0.1.

    server_tests.py SOURCE_DIR BUILD_DIR

Each server runs from a folder of its own with a settings file that names a
free port; the window is read through the driver (twdrive).
"""
import configparser
import datetime
import glob
import os
import re
import shutil
import socket
import subprocess
import tempfile
import sys
import threading
import time
import resource
import selectors
import unittest

SOURCE, BUILD = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(SOURCE, "tests"))
from test_files import program_folder  # noqa: E402

WINE_RUN = os.path.join(SOURCE, "tests", "harness", "wine-run")
TWDRIVE = os.path.join(BUILD, "bin", "twdrive.exe")
SERVER_EXE = os.path.join(BUILD, "bin", "TWL_Server.exe")
HOST = "127.0.0.1"
CRLF = b"\r\n"
GREETING = b"Connected to TWL Server v1.3.  Your IP address is 127.0.0.1.\r\n"
WAIT = 20  # seconds for anything the server should do at once
START_WAIT = 90  # a cold Wine start (desktop, fonts) can take most of a minute
# For a thousand clients that come or go at once on a loaded machine: at a load
# of two to four times the cores, 1100 connections took up to 39 s to be greeted
# or closed, and the thousand sessions up to 56 s to end once their clients had gone.
BURST_WAIT = 240
# The large receive buffers that sessions borrow while a data line streams in
# (kPoolBuffers of the server's sessions); more sessions than this stream at once.
RECEIVE_POOL_BUFFERS = 32
with open(os.path.join(SOURCE, "server", "ServerSession.cpp")) as _session:
    assert "kPoolBuffers = %d;" % RECEIVE_POOL_BUFFERS in _session.read(), "the pool's size changed"
MIB = 1 << 20



def window_ids(header):
    """The control identifiers that a window's header names: {"IDC_...": number}."""
    with open(os.path.join(SOURCE, header)) as f:
        return {name: int(number) for name, number in re.findall(r"\b(IDC_\w+) = (\d+)", f.read())}


_IDS = window_ids(os.path.join("server", "ServerWindow.h"))
(LIVE, TESTS, HITS, LOG_LIST, STATUS, QUIT, RESET, PORT_EDIT, STATUS_GROUP, LOG_CHECK, TABLE_CHECK, VIEW_LOG,
 VIEW_TABLE, NIC_COMBO) = (
    _IDS["IDC_SERVER_" + name] for name in ("LIVE_LABEL", "TESTS_LABEL", "HITS_LABEL", "LOG_LIST", "STATUS_LINE",
                                            "QUIT", "RESET", "PORT_EDIT", "STATUS_GROUP", "LOG_CHECK", "TABLE_CHECK",
                                            "VIEW_LOG", "VIEW_TABLE", "NIC_COMBO"))


# A thousand clients and more need as many sockets, here and in the server.
# (Not the hard limit: Wine walks every possible descriptor when it starts.)
_soft, _hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (max(_soft, min(4096, _hard)), _hard))


def drive_run(*args, timeout=START_WAIT + 30):
    return subprocess.run([WINE_RUN, TWDRIVE] + [str(a) for a in args], capture_output=True, text=True,
                          timeout=timeout)


def drive(*args, timeout=START_WAIT + 30):
    r = drive_run(*args, timeout=timeout)
    return r.returncode, r.stdout.rstrip("\r\n")


def driver_wait(done, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if done():
            return True
        time.sleep(0.5)
    return done()


def free_port():
    with socket.socket() as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


# The port with a leading zero: only the server's own write makes the line "Port=<port>".
SETTINGS = "[Settings]\r\nPort=0{port}\r\nLogging={logging}\r\nTable={table}\r\n"
FIRST_START_PORT = 4456


class Server:
    """One TWL_Server.exe in a temporary program folder.

    settings: the settings file's text, with {port}, {logging} and {table}
    filled in; None starts without one (on the first start's port).
    status: the status line that says the start is over (default: listening).
    folder: an empty folder to run from (default: a new one).
    """

    def __init__(self, logging=1, table=1, settings=SETTINGS, port=None, status=None, env=None, folder=None):
        if folder is None:
            self.folder = program_folder(SERVER_EXE)
        else:
            self.folder = folder
            shutil.copy(SERVER_EXE, folder)
        if settings is None:
            self.port = FIRST_START_PORT
        else:
            self.port = port or free_port()
            with open(self.path("TWLS_Settings.ini"), "w", newline="") as f:
                f.write(settings.format(port=self.port, logging=logging, table=table))
        self.started = datetime.datetime.now().replace(microsecond=0)
        env = dict(os.environ, TW_TIMEOUT="500", **(env or {}))
        # A session of its own, so that the whole process group can be ended.
        self.proc = subprocess.Popen([WINE_RUN, self.path("TWL_Server.exe")], env=env, start_new_session=True,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rc, self.window = drive("wait-window", "FORM_TWL_SERVER_MAINTWLS_CLASS:", START_WAIT * 1000)
        if rc != 0:
            ended = self.proc.poll()
            shown = drive("windows")[1]
            self.kill()
            raise AssertionError("the server window did not appear; the server %s; the windows shown: %r" % (
                "still ran" if ended is None else "ended with %d" % ended, shown))
        # Listening starts before the window shows; the status line says so.
        # Right after a server of a thousand sessions was ended, the wineserver
        # may take longer than WAIT to let the new window answer.
        expected = status or "LAN IP: 127.0.0.1  Port %d (%s)" % (self.port, socket.gethostname())
        started = time.time()
        r = drive_run("wait-text", self.window, STATUS, expected, START_WAIT * 1000)
        if r.returncode != 0:
            waited = time.time() - started
            shown = drive("text", self.window, STATUS)[1]
            self.kill()
            raise AssertionError("status line %r, expected %r; the wait for it ended with %d after %.1f s, "
                                 "printing %r and %r" % (shown, expected, r.returncode, waited, r.stdout[-2000:],
                                                         r.stderr[-2000:]))

    def windows_path(self, name):
        """The file's path as the server sees it (Wine's drive Z: is /)."""
        return "Z:" + self.path(name).replace("/", "\\")

    def settings(self):
        """The settings file, section by section, keys as written."""
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read_string(self.read("TWLS_Settings.ini").decode("latin-1"))
        return {section: dict(parser[section]) for section in parser.sections()}

    def checked(self, control):
        rc, state = drive("checked", self.window, control)
        assert rc == 0, "check box %d cannot be read" % control
        return state == "1"

    def path(self, name):
        return os.path.join(self.folder, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def settings_lines(self):
        return self.read("TWLS_Settings.ini").decode().split("\r\n")

    def label(self, control):
        return drive("text", self.window, control)[1]

    def wait_label(self, control, text, seconds=WAIT):
        rc, _ = drive("wait-text", self.window, control, text, seconds * 1000, timeout=seconds + START_WAIT)
        return rc == 0 or self.label(control) == text

    def count_items(self, text):
        return sum(text in line for line in self.list_items())

    def wait_last_item(self, ending):
        """The newest log line ends so; the list shows new lines a moment after the counters may."""
        return driver_wait(lambda: self.list_items()[-1].endswith(ending), WAIT)

    def settle(self):
        """Every session has ended and freed its slot (its last step follows its counters)."""
        assert self.wait_label(LIVE, "0")
        time.sleep(0.5)

    def list_items(self):
        rc, items = drive("items", self.window, LOG_LIST)
        assert rc == 0, "the log list cannot be read: the driver ended with %d (%r); the window's controls: %r" % (
            rc, items, drive("children", self.window))
        return items.split("\n")

    def click(self, control):
        return drive("click", self.window, control)[0] == 0

    def quit(self):
        assert self.click(QUIT)
        return self.proc.wait(WAIT)

    def kill(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, 9)
            self.proc.wait()
        # The window goes with its process; wait so that the next server's is the only one.
        drive("wait-caption", "no such window", 1)
        shutil.rmtree(self.folder, ignore_errors=True)

    def connect(self):
        c = socket.create_connection((HOST, self.port), WAIT)
        c.settimeout(WAIT)
        return c


def recv_exact(c, n):
    data = b""
    while len(data) < n:
        piece = c.recv(min(n - len(data), 1 << 20))
        if not piece:
            break
        data += piece
    return data


def silent(c, seconds=0.7):
    """True when nothing arrives for a while."""
    c.settimeout(seconds)
    try:
        return c.recv(1) == b"" and False
    except socket.timeout:
        return True
    finally:
        c.settimeout(WAIT)


def closed_by_server(c):
    """True when the server closes the connection without sending more."""
    try:
        return c.recv(1) == b""
    except (ConnectionResetError, socket.timeout):
        return False


def exchange(c, command, reply_length):
    c.sendall(command)
    return recv_exact(c, reply_length)


def bang_line(n):
    return b"!" * (n - 2) + CRLF if n > 2 else CRLF


def normalised(text):
    """A file's text with its dates and times replaced, and the stamps found."""
    stamps = re.findall(rb"\d\d-\d\d-\d\d\d\d|\d\d:\d\d:\d\d", text)
    text = re.sub(rb"\d\d-\d\d-\d\d\d\d", b"DATE", text)
    return re.sub(rb"\d\d:\d\d:\d\d", b"TIME", text), stamps


def client_session(server, name, packets=2, packet=1000):
    """What Tarnwell's one-stream test sends; the number of hits it makes."""
    c = server.connect()
    assert recv_exact(c, len(GREETING)) == GREETING
    hits = 0
    assert exchange(c, b"<NOTE>Name: " + name.encode() + CRLF, 4) == b"OK\r\n"
    hits += 1
    for k in range(packets):
        assert exchange(c, b"<TEST>%d\r\n" % packets if k == 0 else b"<TEST>\r\n", 4) == b"OK\r\n"
        assert exchange(c, bang_line(packet), 4) == b"OK\r\n"
        hits += 2
    for _ in range(packets):
        assert exchange(c, b"<SEND>%d\r\n" % packet, 4 + packet) == b"OK\r\n" + bang_line(packet)
        hits += 1
    assert exchange(c, b"<NOTE>Write: 1,234.56 Mbps\r\n", 4) == b"OK\r\n"
    assert exchange(c, b"<NOTE>Read: 987.65 Mbps\r\n", 4) == b"OK\r\n"
    c.sendall(b"<CLOS>\r\n")
    assert closed_by_server(c)
    c.close()
    return hits + 3


STARS66, DASHES66 = b"*" * 66, b"-" * 66
START_BLOCK = CRLF + STARS66 + CRLF + b"START UP LOG FILE DATE  TIME" + CRLF + DASHES66 + CRLF
STOP_BLOCK = CRLF + STARS66 + CRLF + b"STOP LOG FILE DATE  TIME" + CRLF + DASHES66 + CRLF
TABLE_BLOCK = (CRLF + b"*" * 103 + CRLF +
               b"Date          Time          Computer              Client IP        Write Speed        Read Speed"
               + CRLF + b"------------  ------------  --------------------  ---------------  -----------------  "
               b"-----------------" + CRLF)


def log_lines(*texts):
    return b"".join(CRLF if t == b" " else b"DATE TIME - " + t + CRLF for t in texts)


class ProtocolAndFiles(unittest.TestCase):
    """The command table, the log file and the results table, byte for byte."""

    def test_commands_log_file_and_results_table(self):
        server = Server()
        try:
            hits = 0
            c = server.connect()
            self.assertEqual(recv_exact(c, len(GREETING)), GREETING)
            cases = [
                # command, expected reply, hits
                (b"<VERS>\r\n", b"1.3\r\n", 1),
                (b"<vErS>\r\n", b"1.3\r\n", 1),
                (b"<MISC>\r\n", b"OK\r\n", 1),
                (b"<SEND>\r\n", b"OK\r\n" + bang_line(1048576), 1),
                (b"<send>10\r\n", b"OK\r\n" + bang_line(10), 1),
                (b"<SEND>\r\n", b"OK\r\n" + bang_line(10), 1),
                (b"<SEND>1048576\r\n", b"OK\r\n" + bang_line(1048576), 1),
                (b"<SEND>2\r\n", b"OK\r\n\r\n", 1),
                (b"<SEND>-5\r\n", b"OK\r\n\r\n", 1),
                (b"<SEND><SEND>100\r\n", b"OK\r\n" + bang_line(100), 1),
                (b"<SEND>2000000000\r\n", b"ERROR\r\n", 1),
                (b"<SEND>99999999999\r\n", b"ERROR\r\n", 1),
                (b"<TEST>5\r\n", b"OK\r\n", 1),
                (bang_line(1048576), b"OK\r\n", 1),
                (b"<test>\r\n", b"OK\r\n", 1),
            ]
            for command, reply, n in cases:
                with self.subTest(command=command[:20]):
                    self.assertEqual(exchange(c, command, len(reply)), reply)
                    hits += n
            # A data line in three pieces with pauses is still one message.
            for piece in (b"!" * 300, b"!" * 300, b"!" * 398 + CRLF):
                c.sendall(piece)
                time.sleep(0.3)
            self.assertEqual(recv_exact(c, 4), b"OK\r\n")
            hits += 1
            # An unknown tag gets no reply; the next command is still answered.
            c.sendall(b"<XXXX>1\r\n")
            self.assertTrue(silent(c))
            self.assertEqual(exchange(c, b"<MISC>\r\n", 4), b"OK\r\n")
            # "Name:" is compared exactly: this is a note, not a name.
            self.assertEqual(exchange(c, b"<NOTE>name: lower\r\n", 4), b"OK\r\n")
            c.sendall(b"<CLOS>\r\n")
            self.assertTrue(closed_by_server(c))
            c.close()
            hits += 4
            server.settle()

            before = datetime.datetime.now().replace(microsecond=0)
            hits += client_session(server, "PC-ONE", packets=1)
            after = datetime.datetime.now()

            server.settle()
            # A simultaneous test of three streams: slots 1 to 3 in order.
            streams = []
            for _ in range(3):
                s = server.connect()
                self.assertEqual(recv_exact(s, len(GREETING)), GREETING)
                streams.append(s)
            first, others = streams[0], streams[1:]
            self.assertEqual(exchange(first, b"<BURS>3\r\n", 4), b"OK\r\n")
            for s in others:
                self.assertEqual(exchange(s, b"<BURS>999\r\n", 4), b"OK\r\n")
            self.assertEqual(exchange(first, b"<NOTE>Name: PC-SIM\r\n", 4), b"OK\r\n")
            for s in streams:
                self.assertEqual(exchange(s, b"<TEST>1\r\n", 4), b"OK\r\n")
                self.assertEqual(exchange(s, bang_line(500), 4), b"OK\r\n")
            self.assertEqual(exchange(first, b"<NOTE>Write: 2.5 Gbps\r\n", 4), b"OK\r\n")
            self.assertEqual(exchange(first, b"<NOTE>Read: 2.25 Gbps\r\n", 4), b"OK\r\n")
            first.sendall(b"<CLOS>\r\n")
            self.assertTrue(closed_by_server(first))
            first.close()
            self.assertTrue(server.wait_label(LIVE, "2"))
            for s in others:
                s.close()
            # Each closed further stream: four empty rounds, then its end.
            # Three "<BURS>", the name, three packets, two notes, "<CLOS>", and
            # four empty rounds for each further stream that closed.
            hits += 3 + 1 + 3 * 2 + 2 + 1 + 2 * 4
            self.assertTrue(server.wait_label(LIVE, "0"))
            self.assertTrue(server.wait_label(HITS, str(hits)))
            self.assertEqual(server.label(TESTS), "5")
            self.assertTrue(server.wait_last_item(" - TWL Server is Waiting."))
            self.assertEqual(server.list_items()[-2:][0], " ")
            self.assertEqual(server.quit(), 0)

            log, stamps = normalised(server.read("TWL Server Log.txt"))
            expected = (START_BLOCK + log_lines(
                b"TWL Server is Waiting for IP connection.",
                b"Tarnwell in Progress (1)",
                b"name: lower (1)",
                b"Client Closing Connection (1)",
                b"Connection Closed (1) :  [Remote IP: ]",
                b" ", b"TWL Server is Waiting.",
                b"Connect (1) :  [PC-ONE: 127.0.0.1]",
                b"Tarnwell in Progress (1)",
                b"Write: 1,234.56 Mbps (1)",
                b"Read: 987.65 Mbps (1)",
                b"Client Closing Connection (1)",
                b"Connection Closed (1) :  [Remote IP: 127.0.0.1]",
                b" ", b"TWL Server is Waiting.",
                b"Connect (1) :  [PC-SIM: 127.0.0.1]",
                b"Simultaneous Tarnwell in Progress (1-3)",
                b"Write: 2.5 Gbps (1-3)",
                b"Read: 2.25 Gbps (1-3)",
                b"Client Closing Connection (1-3)",
                b"Connection Closed (1-3) :  [Remote IP: 127.0.0.1]",
                b" ", b"TWL Server is Waiting.")
                + DASHES66 + CRLF + b"SHUT DOWN DATE  TIME" + CRLF + b"  Active Clients: 0" + CRLF
                + b"      Total Hits: %d" % hits + CRLF + STARS66 + CRLF)
            self.assertEqual(log.decode(), expected.decode())
            for stamp in stamps[::2]:
                day = datetime.datetime.strptime(stamp.decode(), "%m-%d-%Y").date()
                self.assertIn(day, (server.started.date(), datetime.date.today()))

            table = server.read("TWL Results Table.txt")
            rows = table[len(TABLE_BLOCK):].split(CRLF)
            self.assertEqual(table[:len(TABLE_BLOCK)], TABLE_BLOCK)
            self.assertEqual(rows[2:], [b""])
            row_time = datetime.datetime.strptime(rows[0][:28].decode(), "%m-%d-%Y    %H:%M:%S    ")
            self.assertTrue(before <= row_time <= after, row_time)
            self.assertEqual(rows[0][28:], b"PC-ONE".ljust(22) + b"127.0.0.1".ljust(17) + b"1,234.56 Mbps".ljust(19)
                             + b"987.65 Mbps")
            self.assertEqual(rows[1][28:], b"PC-SIM".ljust(22) + b"127.0.0.1".ljust(17) + b"2.5 Gbps".ljust(19)
                             + b"2.25 Gbps")

            ini = server.settings_lines()
            self.assertIn("Port=%d" % server.port, ini)
            self.assertIn("IP=127.0.0.1", ini)
        finally:
            server.kill()


class OneServer(unittest.TestCase):
    """One server, its files switched off, for all tests of the class."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server(logging=0, table=0)

    @classmethod
    def tearDownClass(cls):
        cls.server.kill()


class StreamingSessions:
    """Sessions each half-way through a 1 MiB data line, more of them than the
    server's pool has buffers, until finish() sends the rest of every line."""

    def __init__(self, server, count=RECEIVE_POOL_BUFFERS + 8):
        self.line = bang_line(MIB)
        self.socks = []
        try:
            for _ in range(count):
                c = server.connect()
                assert recv_exact(c, len(GREETING)) == GREETING
                self.socks.append(c)
                assert exchange(c, b"<TEST>1\r\n", 4) == b"OK\r\n"
                c.sendall(self.line[:MIB // 2])
        except BaseException:
            self.close()
            raise

    def finish(self):
        """Every line completed: the replies to the rest of each line."""
        for c in self.socks:
            c.sendall(self.line[MIB // 2:])
        replies = [recv_exact(c, 4) for c in self.socks]
        for c in self.socks:
            c.sendall(b"<CLOS>\r\n")
        self.close()
        return replies

    def close(self):
        for c in self.socks:
            c.close()
        self.socks = []


class CountersAndHostileClients(OneServer):
    """Parallel sessions and the counters on screen; then clients that try to
    break the server, each followed by a normal client that must be served,
    also while more sessions stream data lines than the server has pool
    buffers."""

    held = 0  # sessions that stay connected while a test runs

    def wait_idle(self):
        self.assertTrue(self.server.wait_label(LIVE, str(self.held)))

    def assert_serves(self, seconds=WAIT):
        """A new client is served: right after a thousand sessions ended, the
        next one waited more than 20 s for its greeting on a loaded machine."""
        c = self.server.connect()
        c.settimeout(seconds)
        self.assertEqual(recv_exact(c, len(GREETING)), GREETING)
        c.settimeout(WAIT)
        self.assertEqual(exchange(c, b"<VERS>\r\n", 5), b"1.3\r\n")
        c.sendall(b"<CLOS>\r\n")
        c.close()
        self.wait_idle()

    def test_1_counters_after_parallel_sessions(self):
        n = 8
        results = [None] * n
        tests_before = int(self.server.label(TESTS))
        hits_before = int(self.server.label(HITS))

        def run(k):
            try:
                results[k] = client_session(self.server, "PAR%d" % k, packets=3, packet=100000)
            except Exception as e:  # noqa: BLE001 - reported below
                results[k] = e

        threads = [threading.Thread(target=run, args=(k,)) for k in range(n)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(120)
        for r in results:
            self.assertIsInstance(r, int, r)
        self.assertTrue(self.server.wait_label(LIVE, "0"))
        self.assertTrue(self.server.wait_label(HITS, str(hits_before + sum(results))))
        self.assertEqual(self.server.label(TESTS), str(tests_before + n))

    def test_2_send_sizes_out_of_range(self):
        self.send_sizes_out_of_range()

    def send_sizes_out_of_range(self):
        c = self.server.connect()
        recv_exact(c, len(GREETING))
        for command, reply in ((b"<SEND>2000000000\r\n", b"ERROR\r\n"), (b"<SEND>-7\r\n", b"OK\r\n\r\n"),
                               (b"<SEND>1048577\r\n", b"ERROR\r\n")):
            self.assertEqual(exchange(c, command, len(reply)), reply)
        self.assertTrue(silent(c, 0.3))
        c.close()
        self.assert_serves()

    def test_3_a_10_mb_line_without_newline(self):
        self.a_10_mb_line_without_newline()

    def a_10_mb_line_without_newline(self):
        dropped = self.server.count_items("Command over 65536 bytes")
        c = self.server.connect()
        recv_exact(c, len(GREETING))
        chunk = b"<" + b"x" * (1 << 20)
        try:
            for _ in range(10):
                c.sendall(chunk)
            c.shutdown(socket.SHUT_WR)
            self.assertTrue(closed_by_server(c))
        except (BrokenPipeError, ConnectionResetError):
            pass  # the server may end the session before all of it is sent
        c.close()
        self.wait_idle()
        self.assertTrue(driver_wait(lambda: self.server.count_items("Command over 65536 bytes") > dropped, WAIT))
        self.assert_serves()

    def test_4_disconnect_mid_packet(self):
        self.disconnect_mid_packet((b"<TEST>1\r\n", b"<SEND>1048576\r\n"))

    def disconnect_mid_packet(self, commands):
        # A send to a peer that is gone may wait out its 60-second limit under
        # Wine (Windows fails it at once); either way the session then ends.
        for command in commands:
            ended = self.server.count_items("Connection Closed (")
            c = self.server.connect()
            recv_exact(c, len(GREETING))
            c.sendall(command)
            recv_exact(c, 4)
            if command.startswith(b"<TEST>"):
                c.sendall(b"!" * 500000)
            c.close()
            self.assertTrue(driver_wait(lambda: self.server.count_items("Connection Closed (") > ended, 90))
        self.assert_serves()

    def test_5_all_slots_taken_then_freed(self):
        # The first of the thousand stream data lines, more than the pool can lend to.
        streaming = StreamingSessions(self.server)
        idle = []
        try:
            for k in range(1000 - len(streaming.socks)):
                c = socket.create_connection((HOST, self.server.port), WAIT)
                c.settimeout(WAIT)
                self.assertEqual(recv_exact(c, len(GREETING)), GREETING)
                idle.append(c)
            # Every slot is taken: the next client is closed at once, not left
            # hanging, and that is logged (which also shows the live count).
            extra = self.server.connect()
            self.assertTrue(closed_by_server(extra))
            extra.close()
            self.assertTrue(self.server.wait_label(LIVE, "1000"))
            self.assertTrue(self.server.wait_last_item(
                "All 1000 client slots in use: connection from 127.0.0.1 closed"))
            for c in idle[:10]:
                c.close()
            self.assertTrue(self.server.wait_label(LIVE, "990"))
            client_session(self.server, "AFTER", packets=1)
            self.assertEqual(streaming.finish(), [b"OK\r\n"] * (RECEIVE_POOL_BUFFERS + 8))
        finally:
            streaming.close()
            for c in idle:
                c.close()
        self.assertTrue(self.server.wait_label(LIVE, "0", BURST_WAIT))
        self.assert_serves(BURST_WAIT)

    def test_6_1100_connection_attempts_at_once(self):
        # A server of its own, and a fresh one for the tests after it: the
        # thousand sessions' ends keep a server busy for a while, and the next
        # tests time their own clients. One server at a time: the helper finds
        # its window by class.
        cls = type(self)
        cls.server.kill()
        cls.server = Server(logging=0, table=0)
        try:
            self.burst()
        finally:
            cls.server.kill()
            cls.server = Server(logging=0, table=0)

    def burst(self):
        # All of them reach the listener's queue, and the server takes every
        # one: the first 1000 are greeted, the other 100 closed at once, and
        # none is left waiting for either.
        socks = []
        greeted = closed = 0
        try:
            sel = selectors.DefaultSelector()
            for _ in range(1100):
                s = socket.socket()
                s.setblocking(False)
                s.connect_ex((HOST, self.server.port))
                socks.append(s)
                sel.register(s, selectors.EVENT_READ, b"")
            deadline = time.time() + BURST_WAIT
            while sel.get_map() and time.time() < deadline:
                for key, _ in sel.select(1):
                    s = key.fileobj
                    try:
                        data = s.recv(200)
                    except (BlockingIOError, InterruptedError):
                        continue
                    except ConnectionError:
                        data = b""
                    if not data:
                        closed += 1
                        sel.unregister(s)
                        continue
                    got = key.data + data
                    if got.endswith(CRLF):
                        self.assertEqual(got, GREETING)
                        greeted += 1
                        sel.unregister(s)
                    else:
                        sel.modify(s, selectors.EVENT_READ, got)
            waiting = len(sel.get_map())
            self.assertEqual({"greeted": greeted, "closed": closed, "waiting": waiting},
                             {"greeted": 1000, "closed": 100, "waiting": 0})
            self.assertIsNone(self.server.proc.poll())
        finally:
            for s in socks:
                s.close()
        self.assertTrue(self.server.wait_label(LIVE, "0", BURST_WAIT))
        self.assert_serves(BURST_WAIT)

    def test_8_hostile_clients_while_the_pool_is_lent(self):
        # The sessions that stream hold every pool buffer: the hostile ones,
        # one of them leaving mid-line, and the served ones take their lines
        # in their own buffers. Then all the lines complete, and so do as many
        # again, with the buffers given back.
        streaming = StreamingSessions(self.server)
        try:
            self.held = len(streaming.socks)
            self.send_sizes_out_of_range()
            self.a_10_mb_line_without_newline()
            self.disconnect_mid_packet((b"<TEST>1\r\n",))
            client_session(self.server, "BESIDE", packets=2, packet=MIB)
            self.assertEqual(streaming.finish(), [b"OK\r\n"] * self.held)
        finally:
            streaming.close()
            self.held = 0
        self.wait_idle()
        self.assertEqual(StreamingSessions(self.server).finish(), [b"OK\r\n"] * (RECEIVE_POOL_BUFFERS + 8))
        self.wait_idle()

    def test_7_reset_with_clients_connected(self):
        clients = []
        for _ in range(5):
            c = self.server.connect()
            recv_exact(c, len(GREETING))
            clients.append(c)
        self.assertTrue(self.server.click(RESET))
        for c in clients:
            self.assertTrue(closed_by_server(c))
            c.close()
        self.assertTrue(self.server.wait_label(HITS, "0"))
        self.assertTrue(self.server.wait_label(LIVE, "0"))
        items = self.server.list_items()
        self.assertEqual(len(items), 1, items)
        self.assertTrue(items[0].endswith(" - TWL Server is Waiting for IP connection."), items)
        self.assert_serves()


class QuitWithClientsConnected(unittest.TestCase):
    def test_quit_waits_for_every_session_and_its_row(self):
        server = Server()
        try:
            c = server.connect()
            self.assertEqual(recv_exact(c, len(GREETING)), GREETING)
            for command in (b"<NOTE>Name: PC-LATE\r\n", b"<TEST>1\r\n", bang_line(1000),
                            b"<NOTE>Write: 10.5 Mbps\r\n", b"<NOTE>Read: 11.25 Mbps\r\n"):
                self.assertEqual(exchange(c, command, 4), b"OK\r\n")
            idle = server.connect()
            self.assertEqual(recv_exact(idle, len(GREETING)), GREETING)
            self.assertEqual(server.quit(), 0)
            for s in (c, idle):
                self.assertTrue(closed_by_server(s))
                s.close()
            rows = server.read("TWL Results Table.txt")[len(TABLE_BLOCK):].split(CRLF)
            self.assertEqual(len(rows), 2)
            self.assertEqual(rows[0][28:], b"PC-LATE".ljust(22) + b"127.0.0.1".ljust(17) + b"10.5 Mbps".ljust(19)
                             + b"11.25 Mbps")
            # Both sessions end during the stop, in either order; the last one
            # logs the waiting line before the shut-down block.
            log, _ = normalised(server.read("TWL Server Log.txt"))
            self.assertIn(log_lines(b"Connection Closed (1) :  [Remote IP: 127.0.0.1]"), log)
            self.assertIn(log_lines(b"Connection Closed (2) :  [Remote IP: ]"), log)
            self.assertTrue(log.endswith(log_lines(b" ", b"TWL Server is Waiting.") + DASHES66 + CRLF
                                         + b"SHUT DOWN DATE  TIME" + CRLF + b"  Active Clients: 0" + CRLF
                                         + b"      Total Hits: 5" + CRLF + STARS66 + CRLF), log.decode())
        finally:
            server.kill()


class WindowControls(OneServer):
    """What the window shows as a person reads it."""

    def test_the_port_box_takes_any_length(self):
        rc, limit = drive("limit", self.server.window, PORT_EDIT)
        self.assertEqual(rc, 0)
        self.assertEqual(int(limit), 0x7FFFFFFE)  # what EM_LIMITTEXT 0 gives a one-line edit

    def noted_session(self, notes):
        """One session that sends the notes and closes; the log's lines once it has ended."""
        c = self.server.connect()
        self.assertEqual(recv_exact(c, len(GREETING)), GREETING)
        for note in notes:
            self.assertEqual(exchange(c, b"<NOTE>" + note + CRLF, 4), b"OK\r\n")
        c.sendall(b"<CLOS>\r\n")
        self.assertTrue(closed_by_server(c))
        c.close()
        self.server.settle()
        self.assertTrue(self.server.wait_last_item(" - TWL Server is Waiting."))
        return self.server.list_items()

    def test_the_newest_log_line_stays_in_view(self):
        notes = 60  # several boxfuls
        items = self.noted_session([b"line %d" % k for k in range(notes)])
        rc, shown = drive("visible", self.server.window, LOG_LIST)
        self.assertEqual(rc, 0)
        first, rows = map(int, shown.split())
        self.assertLess(rows, notes)
        self.assertGreater(first, 0)
        self.assertGreaterEqual(first + rows, len(items), "the last of %d lines is below the %d shown from %d"
                                % (len(items), rows, first))

    def test_long_log_lines_read_back_whole(self):
        """Another program reads each line in Unicode, into a buffer of the length
        that the length message gave; the server lives on. A long line is cut
        for the list, and the cut line comes back whole, its mark with the
        whole line's length."""
        names = [b"n" * length for length in (300, 600, 5000, 20000)]
        items = self.noted_session([b"Name: " + name for name in names])
        self.assertEqual(sum(("[" + names[0].decode() + ": ") in line for line in items), 1)
        mark = re.compile(r"^(.*\[n+) \.\.\. \[line cut: (\d+) characters\]$")
        cut = [(len(found.group(1)), int(found.group(2))) for found in map(mark.match, items) if found]
        self.assertEqual([shown for shown, _ in cut], [HostileLoads.LIST_LINE_MAX] * 3, items)
        # Each whole line is its name and the same text around it.
        self.assertEqual(len({whole - len(name) for (_, whole), name in zip(cut, names[1:])}), 1, cut)
        self.assertIsNone(self.server.proc.poll())
        self.assertEqual(self.server.label(LIVE), "0")


def per_user_settings_remove():
    """No settings file in the per-user folder, which a start would take."""
    prefix = os.environ.get("WINEPREFIX", "")
    for folder in glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Roaming", "Kestrova",
                                         "TWL Server")):
        shutil.rmtree(folder, ignore_errors=True)


class StartUpAndSettings(unittest.TestCase):
    """Where the settings come from at start-up, and what is written back."""

    def test_start_cases(self):
        host = socket.gethostname()
        cases = [
            # what, settings file before (None: none), settings after
            ("first start", None,
             {"Port": "4456", "Logging": "0", "Table": "0", "IP": "127.0.0.1"}),
            ("a saved address that is no longer listed", "[Settings]\r\nPort={port}\r\nIP=10.9.8.7\r\n",
             {"Port": None, "IP": "127.0.0.1"}),
        ]
        for what, before, after in cases:
            with self.subTest(what):
                per_user_settings_remove()
                server = Server(settings=before)
                try:
                    if after["Port"] is None:
                        after = dict(after, Port=str(server.port))
                    self.assertEqual(server.label(STATUS), "LAN IP: 127.0.0.1  Port %s (%s)" % (after["Port"], host))
                    self.assertEqual(drive("items", server.window, NIC_COMBO), (0, "127.0.0.1"))
                    self.assertEqual(server.label(NIC_COMBO), "127.0.0.1")
                    self.assertEqual(server.label(PORT_EDIT), after["Port"])
                    self.assertFalse(server.checked(LOG_CHECK))
                    self.assertFalse(server.checked(TABLE_CHECK))
                    self.assertEqual(server.settings(), {"Settings": after})
                    self.assertEqual(server.quit(), 0)
                    self.assertFalse(os.path.exists(server.path("TWL Server Log.txt")))
                    self.assertFalse(os.path.exists(server.path("TWL Results Table.txt")))
                finally:
                    server.kill()

    def test_a_port_in_use(self):
        taken = socket.socket()
        try:
            taken.bind((HOST, 0))
            taken.listen(1)
            port = taken.getsockname()[1]
            server = Server(logging=0, table=0, port=port, status="Couldn't create IP socket!")
            try:
                self.assertEqual(server.label(STATUS_GROUP), "Server Status: Disconnected!")
                self.assertTrue(server.list_items()[-1].endswith(" - Couldn't create IP socket!"))
                # Once the port is free, Reset listens on it.
                taken.close()
                self.assertTrue(server.click(RESET))
                self.assertTrue(server.wait_label(STATUS, "LAN IP: 127.0.0.1  Port %d (%s)"
                                                  % (port, socket.gethostname())))
                self.assertEqual(server.label(STATUS_GROUP), "Server Status: Connected!")
                self.assertEqual(server.quit(), 0)
            finally:
                server.kill()
        finally:
            taken.close()


VIEWER_STUB = os.path.join(BUILD, "bin", "viewer_stub.exe")


class FileSwitchesAndViewer(unittest.TestCase):
    """The two file switches clicked as a person would, and the view buttons.

    Notepad is replaced by a stub that records its command line: only for the
    server started here (its own DLL override makes it take the notepad.exe
    file of the prefix rather than Wine's own), and only while the stub is
    mounted over that file in this sandbox's mount namespace."""

    @classmethod
    def setUpClass(cls):
        cls.viewer_log = tempfile.mktemp(prefix="tw_viewer_", suffix=".txt")
        cls.server = Server(logging=0, table=0, env={
            "TW_DLLOVERRIDES": "notepad.exe=n",
            "TW_VIEWER_LOG": "Z:" + cls.viewer_log.replace("/", "\\")})

    @classmethod
    def tearDownClass(cls):
        cls.server.kill()
        if os.path.exists(cls.viewer_log):
            os.remove(cls.viewer_log)

    SWITCHES = [
        # check box, settings key, file, block ticking writes, block unticking writes, failure box caption and text
        (LOG_CHECK, "Logging", "TWL Server Log.txt", START_BLOCK, STOP_BLOCK,
         "Error Creating Log File", "Unable to create log file. Error = 70"),
        (TABLE_CHECK, "Table", "TWL Results Table.txt", TABLE_BLOCK, b"",
         "Error Creating Table File", "Unable to create table file. Error = 70"),
    ]

    def viewer_lines(self):
        """The command lines that the stub viewer was started with."""
        if not os.path.exists(self.viewer_log):
            return []
        with open(self.viewer_log, "rb") as f:
            return f.read().decode("latin-1").split("\r\n")[:-1]

    def setting(self, key):
        # The server writes the file anew at every key: a look in between finds no section yet.
        return self.server.settings().get("Settings", {}).get(key)

    def test_switches_by_click(self):
        server = self.server
        for check, key, name, on_block, off_block, caption, failure in self.SWITCHES:
            with self.subTest(key):
                # A folder in the file's place: it cannot be opened for writing.
                os.mkdir(server.path(name))
                self.assertTrue(server.click(check))
                rc, box = drive("msgbox", caption, WAIT * 1000)
                self.assertEqual(rc, 0, "no box %r" % caption)
                self.assertEqual(box.split("\n")[:3], [caption, failure, "1 OK"])
                self.assertEqual(drive("press-msgbox", caption, "1", WAIT * 1000)[0], 0)
                self.assertTrue(driver_wait(lambda: not server.checked(check), WAIT))
                self.assertEqual(self.setting(key), "0")
                os.rmdir(server.path(name))

                self.assertTrue(server.click(check))
                self.assertTrue(driver_wait(lambda: self.setting(key) == "1", WAIT))
                self.assertTrue(server.checked(check))
                self.assertEqual(normalised(server.read(name))[0], on_block)

                self.assertTrue(server.click(check))
                self.assertTrue(driver_wait(lambda: self.setting(key) == "0", WAIT))
                self.assertFalse(server.checked(check))
                self.assertEqual(normalised(server.read(name))[0], on_block + off_block)

    def test_view_buttons_start_the_viewer_with_the_quoted_file(self):
        notepad = os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows", "system32", "notepad.exe")
        subprocess.run(["mount", "--bind", VIEWER_STUB, notepad], check=True)
        try:
            expected = []
            for button, name in ((VIEW_LOG, "TWL Server Log.txt"), (VIEW_TABLE, "TWL Results Table.txt")):
                with self.subTest(name):
                    expected.append('notepad.exe "%s"' % self.server.windows_path(name))
                    self.assertTrue(self.server.click(button))
                    self.assertTrue(driver_wait(lambda: len(self.viewer_lines()) == len(expected), WAIT))
                    self.assertEqual(self.viewer_lines(), expected)
        finally:
            subprocess.run(["umount", notepad], check=True)


class PortOutOfRange(unittest.TestCase):
    def test_a_port_outside_1_to_65535_is_refused(self):
        server = Server(logging=0, table=0)
        try:
            for text in ("70000", "0", "abc"):
                with self.subTest(port=text):
                    self.assertEqual(drive("set-text", server.window, PORT_EDIT, text)[0], 0)
                    self.assertTrue(server.click(RESET))
                    self.assertTrue(server.wait_label(STATUS, "Port must be 1 to 65535!"))
                    self.assertEqual(server.label(STATUS_GROUP), "Server Status: Disconnected!")
                    self.assertIn("Port=%d" % server.port, server.settings_lines())
            self.assertEqual(server.quit(), 0)
        finally:
            server.kill()


WINDOW_PROBE = os.path.join(BUILD, "bin", "window_probe.exe")
CLIENT_EXE = os.path.join(BUILD, "bin", "Tarnwell.exe")


class FastClient:
    """A client that loops the write test with small packets as fast as the
    server answers: every test is one line in the log. With `note` it sends
    that note over and over instead, one line a round trip."""

    def __init__(self, port, note=None, rounds=None):
        self.exchanges = [b"<NOTE>" + note + CRLF] if note else [b"<TEST>1\r\n", bang_line(64)]
        self.rounds = rounds  # None: until the server ends the session
        self.sock = socket.create_connection((HOST, port), WAIT)
        self.sock.settimeout(WAIT)
        assert recv_exact(self.sock, len(GREETING)) == GREETING
        self.tests = 0  # rounds that the server answered whole, each one log line
        self.ended = None  # when the server ended the session
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        try:
            while self.tests != self.rounds and all(
                    exchange(self.sock, command, 4) == b"OK\r\n" for command in self.exchanges):
                self.tests += 1
        except OSError:
            pass
        self.ended = time.time()
        self.sock.close()

    def join(self, seconds):
        self.thread.join(seconds)
        return self.ended


class WhileOneClientLogsFast(unittest.TestCase):
    """A client that makes hundreds of log lines a second takes the window from
    nobody: it answers, accepts and takes clicks all along, and the log file
    keeps every line."""

    LOAD_SECONDS = 20
    # Loose against what a loaded machine does, tight against the failure: a
    # window that added every waiting line in one go answered nothing for
    # minutes, let a client wait 61 s for its greeting and took Reset minutes
    # after the click.
    ANSWER_LIMIT_MS = 5000
    RESET_LIMIT = 20
    LIST_LINES_MAX = 100000  # the newest lines that the list keeps

    def test_the_window_answers_a_client_is_served_and_reset_cuts_the_fast_client(self):
        server = Server(logging=1, table=0)
        client = program_folder(CLIENT_EXE)
        try:
            fast = FastClient(server.port)
            probe = subprocess.Popen([WINE_RUN, WINDOW_PROBE, server.window, str(self.LOAD_SECONDS)],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            # A real one-stream test of the client, started meanwhile.
            option_list = "127.0.0.1:%d,0,1048576,2,0,0,0,1,0,1" % server.port
            started = time.time()
            rc = subprocess.run([WINE_RUN, os.path.join(client, "Tarnwell.exe"), "/D3", option_list], cwd=client,
                                env=dict(os.environ, TW_TIMEOUT="300"), timeout=330, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL).returncode
            client_seconds = time.time() - started
            answers = probe.communicate(timeout=self.LOAD_SECONDS + START_WAIT)[0].strip()
            self.assertIsNone(fast.ended, "the fast client was cut before Reset")
            clicked = time.time()
            self.assertTrue(server.click(RESET))
            ended = fast.join(self.RESET_LIMIT + WAIT)
            cut = ended - clicked if ended else None
            report = "window: %s; client test: exit %d after %.1f s; Reset cut the fast client %s; %d fast tests" % (
                answers, rc, client_seconds, "after %.1f s" % cut if ended else "not at all", fast.tests)
            if os.environ.get("TW_SHOW"):
                print(report)
            self.assertGreater(fast.tests, 0, report)
            self.assertRegex(answers, r"^answered \d+ worst \d+$", report)
            self.assertLessEqual(int(answers.split()[-1]), self.ANSWER_LIMIT_MS, report)
            self.assertEqual(rc, 0, report)
            self.assertIsNotNone(cut, report)
            self.assertLessEqual(cut, self.RESET_LIMIT, report)
            self.assertEqual(server.quit(), 0)
            log = server.read("TWL Server Log.txt").decode("latin-1").split("\r\n")
            logged = sum(line.endswith(" - Tarnwell in Progress (1)") for line in log)
            # The test in flight at the click may have been logged too.
            self.assertIn(logged - fast.tests, (0, 1), report)
            self.assertEqual(sum(line.endswith(" - Tarnwell in Progress (2)") for line in log), 1, report)
        finally:
            server.kill()
            shutil.rmtree(client, ignore_errors=True)

    def test_the_list_keeps_the_newest_lines(self):
        # Clients side by side, each logging one note a round trip, until more
        # lines were logged than the list keeps. (The log file is off: its
        # open, write and close for every line would make this take minutes.)
        server = Server(logging=0, table=0)
        try:
            started = time.time()
            clients = [FastClient(server.port, note=b"line") for _ in range(10)]
            self.assertTrue(driver_wait(lambda: sum(c.tests for c in clients) > self.LIST_LINES_MAX + 1000, 600))
            for c in clients:
                c.sock.shutdown(socket.SHUT_RDWR)
            for c in clients:
                self.assertIsNotNone(c.join(WAIT))
            if os.environ.get("TW_SHOW"):
                print("%d lines in %.0f s" % (sum(c.tests for c in clients), time.time() - started))
            server.settle()
            # (Reading a hundred thousand items through the driver takes minutes.)
            self.assertTrue(driver_wait(lambda: drive("count", server.window, LOG_LIST) == (0, str(
                self.LIST_LINES_MAX)), WAIT), drive("count", server.window, LOG_LIST))
            self.assertEqual(server.quit(), 0)
        finally:
            server.kill()


LIST_TAIL = os.path.join(BUILD, "bin", "list_tail.exe")


def list_tail(server, n):
    """The log list's number of lines and its last n lines."""
    r = subprocess.run([WINE_RUN, LIST_TAIL, server.window, str(LOG_LIST), str(n)], capture_output=True,
                       timeout=START_WAIT + 30)
    assert r.returncode == 0, "the log list cannot be read: list_tail ended with %d" % r.returncode
    lines = r.stdout.decode("latin-1").split("\n")[:-1]
    return int(lines[0]), [line.rstrip("\r") for line in lines[1:]]


def wine_process(folder, exe="TWL_Server.exe"):
    """The Linux process that runs the program from that folder (Wine names it after the program)."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/comm" % pid) as f:
                comm = f.read().strip()
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                command = f.read().decode("latin-1")
        except OSError:
            continue
        if comm == exe[:15] and os.path.basename(folder) in command:
            return int(pid)
    return None


class ResidentPeak:
    """The most resident memory that a process held while this watched it."""

    def __init__(self, pid):
        self.pid, self.peak, self.ended = pid, 0, False
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stopping.wait(0.05):
            try:
                with open("/proc/%d/status" % self.pid) as f:
                    rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
            except (OSError, StopIteration):
                self.ended = True
                return
            self.peak = max(self.peak, rss * 1024)

    def stop(self):
        self.stopping.set()
        self.thread.join()
        return self.peak


class WindowAnswers:
    """The window asked every 50 ms whether it answers, by probes of a few
    seconds each, until stop(): the slowest answer of all, and whether one
    went unanswered."""

    SPAN = 6  # more than the answer limits of the tests, so that a window that never answers exceeds them

    def __init__(self, window):
        self.window, self.worst, self.unanswered, self.probes, self.failure = window, 0, False, 0, ""
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stopping.is_set():
            r = subprocess.run([WINE_RUN, WINDOW_PROBE, self.window, str(self.SPAN)], capture_output=True,
                               text=True, timeout=self.SPAN + START_WAIT)
            found = re.match(r"^answered \d+ worst (\d+)( unanswered)?$", r.stdout.strip())
            if not found:
                self.unanswered = True
                self.failure = "the probe ended with %d: %r %r" % (r.returncode, r.stdout, r.stderr[-300:])
                return
            self.probes += 1
            self.worst = max(self.worst, int(found.group(1)))
            if found.group(2):
                self.unanswered = True
                return

    def stop(self):
        self.stopping.set()
        self.thread.join(self.SPAN + START_WAIT)
        return "%d probes, worst answer %d ms%s%s" % (self.probes, self.worst,
                                                      ", one unanswered" if self.unanswered else "", self.failure)


class ReconnectingClients:
    """Clients that loop connect, greeting, "<CLOS>", as many scheduled
    computers or a monitoring probe of the port do, until stop() or until the
    server no longer takes them."""

    def __init__(self, port, count):
        self.port, self.greeted, self.refused = port, 0, 0
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.threads = [threading.Thread(target=self._run, daemon=True) for _ in range(count)]
        for t in self.threads:
            t.start()

    def _run(self):
        while not self.stopping.is_set():
            try:
                with socket.create_connection((HOST, self.port), WAIT) as c:
                    c.settimeout(WAIT)
                    if recv_exact(c, len(GREETING)) != GREETING:
                        continue
                    with self.lock:
                        self.greeted += 1
                    c.sendall(b"<CLOS>\r\n")
            except ConnectionRefusedError:
                # The server has gone: no more sessions to make.
                with self.lock:
                    self.refused += 1
                return
            except OSError:
                pass

    def stop(self):
        self.stopping.set()
        for t in self.threads:
            t.join(WAIT + 5)
        return self.greeted


class HostileLoads(unittest.TestCase):
    """Clients that once took the server from everybody: long notes that
    filled its memory, and clients that reconnect in a loop, which held its
    window. One server, the log file on; the reconnecting clients end it with
    Quit."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server(logging=1, table=0)

    @classmethod
    def tearDownClass(cls):
        cls.server.kill()

    # Loose against what a loaded machine does, tight against the failure:
    # a window held by its accepts answered nothing while the clients ran.
    ANSWER_LIMIT_MS = 5000

    def log_file_from_now(self):
        """The log file emptied: what a test finds there is its own."""
        os.truncate(self.server.path("TWL Server Log.txt"), 0)

    def log_file_lines(self):
        return self.server.read("TWL Server Log.txt").decode("latin-1").split("\r\n")

    NOTE_LENGTH = 60000  # under the command limit of 65,536 bytes
    LIST_LINE_MAX = 400  # a longer line is cut for the list
    NOTE_CLIENTS = 4
    NOTES = 1500  # each client's: 360 MB of notes in all, which whole in the list take twice that
    # The server's peak resident memory: with every line whole in the list,
    # these notes took it to about 750 MiB; cut, it stays near its idle size.
    RESIDENT_LIMIT_MIB = 400

    def test_1_long_notes(self):
        server = self.server
        self.log_file_from_now()
        before = list_tail(server, 0)[0]
        peak = ResidentPeak(wine_process(server.folder))
        answers = WindowAnswers(server.window)
        notes = [b"c%d " % k + b"x" * (self.NOTE_LENGTH - 3) for k in range(self.NOTE_CLIENTS)]
        started = time.time()
        clients = [FastClient(server.port, note=note, rounds=self.NOTES) for note in notes]
        for c in clients:
            c.join(600)
        flood = time.time() - started
        server.settle()
        window = answers.stop()
        resident = peak.stop()
        report = "%s; %d notes in %.1f s; peak resident %d MiB; the list held %d lines before" % (
            window, sum(c.tests for c in clients), flood, resident // MIB, before)
        if os.environ.get("TW_SHOW"):
            print(report)
        self.assertFalse(peak.ended, "the server ended: " + report)
        self.assertEqual([c.tests for c in clients], [self.NOTES] * self.NOTE_CLIENTS, report)
        self.assertLess(resident, self.RESIDENT_LIMIT_MIB * MIB, report)
        self.assertFalse(answers.unanswered, report)
        self.assertLessEqual(answers.worst, self.ANSWER_LIMIT_MS, report)

        # The list shows a long note cut, with a mark, and the newest line
        # after them; the log file keeps every note whole.
        tail = list_tail(server, 20)[1]
        cut = [line for line in tail if " - c" in line]
        self.assertTrue(cut, tail)
        # The time, " - ", the note and its slot: "HH:MM:SS - c0 xxx...x (1)".
        shown = self.LIST_LINE_MAX - len("HH:MM:SS - c0 ")
        whole = len("HH:MM:SS - ") + self.NOTE_LENGTH + len(" (1)")
        self.assertRegex(cut[-1], r"^\d\d:\d\d:\d\d - c\d x{%d} \.\.\. \[line cut: %d characters\]$" % (shown, whole))
        c = server.connect()
        self.assertEqual(recv_exact(c, len(GREETING)), GREETING)
        self.assertEqual(exchange(c, b"<NOTE>after the flood\r\n", 4), b"OK\r\n")
        self.assertTrue(driver_wait(lambda: re.match(r"^\d\d:\d\d:\d\d - after the flood \(1\)$",
                                                     list_tail(server, 1)[1][-1]), WAIT), list_tail(server, 3))
        c.sendall(b"<CLOS>\r\n")
        c.close()
        server.settle()
        note_line = re.compile(r"^\d\d-\d\d-\d\d\d\d \d\d:\d\d:\d\d - (c\d) x{%d} \(\d+\)$" % (self.NOTE_LENGTH - 3))
        logged = {}
        torn = 0
        for line in self.log_file_lines():
            found = note_line.match(line)
            if found:
                logged[found.group(1)] = logged.get(found.group(1), 0) + 1
            elif "xxxxxxxxxx" in line:
                torn += 1
        self.assertEqual(torn, 0)
        self.assertEqual(logged, {"c%d" % k: self.NOTES for k in range(self.NOTE_CLIENTS)})

    RECONNECTING_CLIENTS = 20
    LOAD_SECONDS = 10
    QUIT_LIMIT = 20  # seconds from the click to the process's end

    def test_2_reconnecting_clients_then_quit(self):
        server = self.server
        self.log_file_from_now()
        started = time.time()
        clients = ReconnectingClients(server.port, self.RECONNECTING_CLIENTS)
        try:
            answers = WindowAnswers(server.window)
            time.sleep(self.LOAD_SECONDS)  # the load's length, not a wait for something
            window = answers.stop()
            self.assertTrue(server.click(QUIT))
            clicked = time.time()
            try:
                server.proc.wait(self.QUIT_LIMIT)
            except subprocess.TimeoutExpired:
                pass
            quit_seconds = time.time() - clicked
        finally:
            greeted = clients.stop()
        report = "%s; %d sessions in %.0f s; Quit ended the server %s" % (
            window, greeted, time.time() - started,
            "after %.1f s" % quit_seconds if server.proc.poll() is not None else "not at all")
        if os.environ.get("TW_SHOW"):
            print(report)
        self.assertFalse(answers.unanswered, report)
        self.assertLessEqual(answers.worst, self.ANSWER_LIMIT_MS, report)
        self.assertIsNotNone(server.proc.poll(), report)
        self.assertEqual(server.proc.returncode, 0, report)
        self.assertGreater(greeted, 0, report)
        # Every greeted client's session ended and was logged; a client cut
        # off at the Quit may have lost its greeting.
        ended = sum(" - Connection Closed (" in line for line in self.log_file_lines())
        self.assertGreaterEqual(ended, greeted, report)
        self.assertLessEqual(ended, greeted + self.RECONNECTING_CLIENTS, report)


class OnAFullDisk(unittest.TestCase):
    """The server's folder on a small disk that fills up: a log line or a table
    row that does not fit is lost whole, and those after it are whole."""

    NAME_LENGTH = 1000  # a name is never cut: long rows and lines fill the disk soon

    def session(self, server, k):
        """One client's test: its log texts and its table row (from the name on)."""
        name = self.name(k)
        c = server.connect()
        self.assertEqual(recv_exact(c, len(GREETING)), GREETING)
        for note in (b"Name: " + name.encode(), b"Write: %d Mbps" % k, b"Read: %d Mbps" % k):
            self.assertEqual(exchange(c, b"<NOTE>" + note + CRLF, 4), b"OK\r\n")
        c.sendall(b"<CLOS>\r\n")
        self.assertTrue(closed_by_server(c))
        c.close()
        server.settle()
        return self.session_texts(k), self.session_row(k)

    def test_a_line_or_row_that_does_not_fit_is_lost_whole(self):
        disk = tempfile.mkdtemp(prefix="tw-full-disk-")
        # Room for the program and its files, and little more.
        size = os.path.getsize(SERVER_EXE) + (256 << 10)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs", disk], check=True)
        server = None
        try:
            folder = os.path.join(disk, "server")
            os.mkdir(folder)
            server = Server(logging=1, table=1, folder=folder)
            before = self.session(server, 0)
            # Every free block of the disk taken: what the files have left is
            # the rest of their last blocks, which the next long lines overrun.
            filler = os.path.join(disk, "filler")
            with open(filler, "wb", buffering=0) as f:
                try:
                    while True:
                        f.write(b"\0" * 4096)
                except OSError:
                    pass
            for k in range(1, 8):
                self.session(server, k)
            os.remove(filler)
            after = [self.session(server, k) for k in (8, 9)]
            self.assertEqual(server.quit(), 0)

            line = re.compile(r"^\d\d-\d\d-\d\d\d\d \d\d:\d\d:\d\d - (.*)$")
            log = server.read("TWL Server Log.txt").decode("latin-1").split("\r\n")
            texts = [m.group(1) for m in map(line.match, log) if m]
            # A torn line, or two glued together, is no whole line of any session.
            known = {t for k in range(10) for t in self.session_texts(k)} | {
                "TWL Server is Waiting for IP connection."}
            self.assertEqual(self.shown([t for t in texts if t not in known]), [])
            self.assertEqual(self.shown([x for x in log if not line.match(x) and not self.block_line(x)]), [])
            for session_texts, _ in [before] + after:
                for t in session_texts:
                    self.assertIn(t, texts)

            table = server.read("TWL Results Table.txt")
            self.assertEqual(table[:len(TABLE_BLOCK)], TABLE_BLOCK)
            rows = table[len(TABLE_BLOCK):].decode("latin-1").split("\r\n")
            self.assertEqual(rows[-1], "")
            rows = [r[28:] if re.match(r"^\d\d-\d\d-\d\d\d\d    \d\d:\d\d:\d\d    ", r) else r for r in rows[:-1]]
            every = [self.session_row(k) for k in range(10)]
            self.assertEqual(self.shown([r for r in rows if r not in every]), [])
            for _, row in [before] + after:
                self.assertIn(row, rows)
        finally:
            if server:
                server.kill()
            subprocess.run(["umount", disk], check=True)
            os.rmdir(disk)

    def name(self, k):
        return ("PC-%d-" % k).ljust(self.NAME_LENGTH, "x")

    def session_texts(self, k):
        name = self.name(k)
        return ["Connect (1) :  [%s: 127.0.0.1]" % name, "Write: %d Mbps (1)" % k, "Read: %d Mbps (1)" % k,
                "Client Closing Connection (1)", "Connection Closed (1) :  [Remote IP: 127.0.0.1]",
                "TWL Server is Waiting."]

    def session_row(self, k):
        return self.name(k).ljust(22) + "127.0.0.1".ljust(17) + ("%d Mbps" % k).ljust(19) + "%d Mbps" % k

    @staticmethod
    def shown(texts):
        """Texts with their long names shortened, for a failure's message."""
        return [re.sub(r"x{20,}", lambda m: "x(%d)" % len(m.group()), t) for t in texts]

    @staticmethod
    def block_line(text):
        """A line of the log file's blocks, or the empty line of one."""
        return (text in ("", STARS66.decode(), DASHES66.decode(), "  Active Clients: 0")
                or re.match(r"^(START UP LOG FILE|SHUT DOWN) \d\d-\d\d-\d\d\d\d  \d\d:\d\d:\d\d$", text)
                or re.match(r"^      Total Hits: \d+$", text))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
