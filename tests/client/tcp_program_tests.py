#!/usr/bin/env python3
"""The real Tarnwell.exe in /D3 against the scripted fake peer on 127.0.0.1.

    tcp_program_tests.py SOURCE_DIR BUILD_DIR

Each run copies the client into a folder of its own, starts the peer in one
of its modes, runs one option list, and reads the exit code, the lines that
the peer recorded and the last row of "TWL Log.csv" beside the client.
"""
import os
import subprocess
import sys
import threading
import time
import unittest

SOURCE, BUILD = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(SOURCE, "tests"))
from test_files import free_port, log_rows, program_folder  # noqa: E402
WINE_RUN = os.path.join(SOURCE, "tests", "harness", "wine-run")
PEER = os.path.join(SOURCE, "tests", "peers", "fake_peer.py")
CLIENT_EXE = os.path.join(BUILD, "bin", "Tarnwell.exe")
TWDRIVE = os.path.join(BUILD, "bin", "twdrive.exe")
RUN_WAIT = 90  # a cold Wine start can take most of a minute
MB = 1048576
TOO_OLD_BOX = "Incompatible version of TWL Server detected"
COMPUTER_FIELD, RTT_FIELD, STATUS_FIELD = 2, 9, 16
VERS_DELAY = 0.02  # seconds the peer holds its "<VERS>" reply back

CONNECT_FAILED = "Error Connecting to Server..."
WRITE_FAILED = "Error Writing to Server..."
READ_FAILED = "Error Reading from Server..."
TOO_OLD = "Please update TWL Server to use this option..."


def options(port, test_type, size, count, log=1):
    return f"127.0.0.1:{port},{test_type},{size},{count},0,0,0,1,0,{log}"


def read_text(path):
    with open(path, encoding="latin-1") as f:
        return f.read()


def drive_out(*args):
    r = subprocess.run([WINE_RUN, TWDRIVE] + [str(a) for a in args], capture_output=True, text=True, timeout=90)
    return r.returncode, r.stdout.strip()


class Run:
    """One client run; the peer (unless mode is None) runs for its length."""

    def __init__(self, mode, make_options, press_box=None, display="/D3", peer_args=()):
        self.dir = program_folder(CLIENT_EXE)
        ready, self.record = os.path.join(self.dir, "port"), os.path.join(self.dir, "record.txt")
        peer = None
        if mode is None:
            port = free_port()  # nothing listens there
        else:
            peer = subprocess.Popen([sys.executable, PEER, "--ready", ready, "--record", self.record,
                                     "--mode", mode, "--seconds", str(RUN_WAIT + 30)] + list(peer_args))
            deadline = time.time() + 10
            while not (os.path.exists(ready) and read_text(ready).strip()):
                if time.time() > deadline:
                    raise RuntimeError("fake peer did not start")
                time.sleep(0.05)
            port = int(read_text(ready))
        try:
            env = dict(os.environ, TW_TIMEOUT=str(RUN_WAIT))
            self.display = display
            proc = subprocess.Popen([WINE_RUN, os.path.join(self.dir, "Tarnwell.exe"), display, make_options(port)],
                                    cwd=self.dir, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.box_pressed = False
            started = time.time()
            if press_box:
                threading.Thread(target=self._press, args=(proc, press_box), daemon=True).start()
            self.rc = proc.wait(timeout=RUN_WAIT + 20)
            self.seconds = time.time() - started
        finally:
            if peer:
                # Told to stop, the peer waits for its sessions to end, so every line is recorded.
                peer.terminate()
                peer.wait(60)

    def _press(self, proc, caption):
        while proc.poll() is None:
            r = subprocess.run([WINE_RUN, TWDRIVE, "press-msgbox", caption, "1"], capture_output=True,
                               timeout=60)
            if r.returncode == 0:
                self.box_pressed = True
                if self.display == "/D1":
                    # /D1 keeps its window with the results: close it as a person would.
                    rc, window = drive_out("wait-window", "FORM_TARNWELL_MAINTWL_CLASS:", 30000)
                    if rc == 0:
                        drive_out("close", window)
                return
            time.sleep(0.5)

    def lines(self):
        """The recorded lines per connection: {1: [...], 2: [...]}."""
        per = {}
        if os.path.exists(self.record):
            for row in read_text(self.record).splitlines():
                conn, line = row.split("\t", 1)
                per.setdefault(int(conn), []).append(line)
        return per

    def clock(self, direction):
        """The peer's own clock of each data line: [(connection, bytes, start, end)]."""
        return [(conn, size, start, end) for conn, kind, size, start, end in self.clock_rows() if kind == direction]

    def clock_rows(self):
        """Every row of the peer's clock, in the order of each connection."""
        got = []
        for row in read_text(self.record + ".clock").splitlines():
            conn, kind, size, start, end = row.split("\t")
            got.append((int(conn), kind, int(size), float(start), float(end)))
        return got

    def windows(self, direction, side_by_side):
        """Spans of the peer's clock that hold the client's timed spans of a
        direction, from a line it answered before them to the next it took."""
        rows = self.clock_rows()
        per = {}
        for row in rows:
            per.setdefault(row[0], []).append(row)
        if not side_by_side:  # each exchange: its command's arrival to the next line's
            return [r[i + 1][3] - r[i - 1][3] for r in per.values() for i in range(1, len(r) - 1)
                    if r[i][1] == direction]
        spans = {c: [i for i, row in enumerate(r) if row[1] == direction] for c, r in per.items()}
        if direction == "write":  # after the connection step, before the first read
            began = max(per[c][i[0] - 2][3] for c, i in spans.items())
        else:  # after the last write's hold
            began = max(end for _, kind, _, _, end in rows if kind == "write")
        ended = min(per[c][i[-1] + 1][3] for c, i in spans.items() if i[-1] + 1 < len(per[c]))
        return [ended - began]

    def vers_spans(self):
        """The peer's span around each timed round trip, in milliseconds."""
        return [(float(end) - float(start)) * 1000
                for _, start, end in (row.split("\t") for row in read_text(self.record + ".vers").splitlines())]

    def last_row(self):
        return log_rows(os.path.join(self.dir, "TWL Log.csv"))[-1]


def data(n):
    return f"<DATA {n}>"


# Stand-ins for the notes, which carry what the log row shows: the computer's
# name, and the write and the read speed each with its own unit.
NAME, WRITE_NOTE, READ_NOTE = object(), object(), object()
NOTES_END = [WRITE_NOTE, READ_NOTE, "<CLOS>"]


def number(text):
    return float(text.replace(",", ""))


def assert_lines(case, got, expected, row):
    notes = {NAME: "<NOTE>Name: " + row[COMPUTER_FIELD], WRITE_NOTE: f"<NOTE>Write: {row[10]} {row[11]}",
             READ_NOTE: f"<NOTE>Read: {row[12]} {row[13]}"}
    case.assertEqual(got, [notes.get(line, line) for line in expected])


class ExactSequences(unittest.TestCase):
    # (name, peer mode, test type, packet size, packets or streams, {connection: patterns})
    CASES = [
        ("successive", "normal", 0, MB, 3,
         {1: ["<VERS>", NAME, "<TEST>3", data(MB), "<TEST>", data(MB), "<TEST>", data(MB)]
          + [f"<SEND>{MB}"] * 3 + NOTES_END}),
        ("four streams", "normal", 1, MB, 4,
         {1: ["<VERS>", "<BURS>4", NAME, "<TEST>1", data(MB), f"<SEND>{MB}"] + NOTES_END,
          **{c: ["<BURS>999", "<TEST>1", data(MB), f"<SEND>{MB}"] for c in (2, 3, 4)}}),
        ("packet of three chunks", "normal", 0, 3 * MB, 1,
         {1: ["<VERS>", NAME, "<TEST>1", data(MB), "<TEST>", data(MB), "<TEST>", data(MB)]
          + [f"<SEND>{MB}"] * 3 + NOTES_END}),
        ("25 streams", "normal", 1, 65536, 25,
         {1: ["<VERS>", "<BURS>25", NAME, "<TEST>1", data(65536), "<SEND>65536"] + NOTES_END,
          **{c: ["<BURS>999", "<TEST>1", data(65536), "<SEND>65536"] for c in range(2, 26)}}),
        # "OK" and the start of the data line in one piece, the rest after a pause.
        ("data line in two pieces", "dribble", 0, MB, 2,
         {1: ["<VERS>", NAME, "<TEST>2", data(MB), "<TEST>", data(MB)] + [f"<SEND>{MB}"] * 2 + NOTES_END}),
        # An old server with one stream: no "<VERS>", and no round trip in the row.
        ("old server, one stream", "welcome", 0, MB, 1,
         {1: [NAME, "<TEST>1", data(MB), f"<SEND>{MB}"] + NOTES_END}),
    ]

    def test_sequences(self):
        for name, mode, kind, size, count, expected in self.CASES:
            with self.subTest(name):
                run = Run(mode, lambda p: options(p, kind, size, count), peer_args=["--vers-delay", str(VERS_DELAY)])
                self.assertEqual(run.rc, 0)
                got = run.lines()
                row = run.last_row()
                self.assertEqual(sorted(got), sorted(expected))
                for conn, lines in expected.items():
                    assert_lines(self, got[conn], lines, row)
                rtt = row[RTT_FIELD]
                if mode == "welcome":
                    self.assertEqual(rtt, "")
                else:
                    # The round trip holds the peer's delay and lies within the
                    # peer's span from greeting to the next command.
                    self.assertRegex(rtt, r"^[0-9.,]+ ms$")
                    spans = run.vers_spans()
                    self.assertEqual(len(spans), 1, spans)
                    self.assertGreaterEqual(number(rtt[:-3]), VERS_DELAY * 1000 * 0.97, rtt)
                    self.assertLessEqual(number(rtt[:-3]), spans[0] * 1.03, f"{rtt}, peer span {spans[0]:.2f} ms")


class Failures(unittest.TestCase):
    # (name, peer mode or None for a closed port, options, exit code, status, lines of connection 1 or None)
    CASES = [
        ("refused", None, lambda p: options(p, 0, MB, 1), 57, CONNECT_FAILED, None),
        ("no greeting, closed", "closegreet", lambda p: options(p, 0, MB, 1), 633, CONNECT_FAILED, None),
        # The one silent case: the greeting's wait runs its full minute.
        ("no greeting, silent", "nogreet", lambda p: options(p, 0, MB, 1), 633, CONNECT_FAILED, None),
        ("old server, 3 streams", "welcome", lambda p: options(p, 1, MB, 3), 6, TOO_OLD, ["<CLOS>"]),
        # A "<TEST>" reply cut short is a failed write: no data line follows it.
        ("reply cut short", "cutreply", lambda p: options(p, 0, MB, 2), 3, WRITE_FAILED,
         ["<VERS>", NAME, "<TEST>2", "<CLOS>"]),
        ("ERROR to data lines", "err", lambda p: options(p, 0, MB, 2), 3, WRITE_FAILED,
         ["<VERS>", NAME, "<TEST>2", data(MB), "<CLOS>"]),
        ("close mid data line", "closemid", lambda p: options(p, 0, MB, 2), 4, READ_FAILED,
         ["<VERS>", NAME, "<TEST>2", data(MB), "<TEST>", data(MB), f"<SEND>{MB}"]),
        ("short data line", "short", lambda p: options(p, 0, MB, 2), 4, READ_FAILED,
         ["<VERS>", NAME, "<TEST>2", data(MB), "<TEST>", data(MB), f"<SEND>{MB}", "<CLOS>"]),
        ("version without number", "novers", lambda p: options(p, 0, MB, 1), 57, CONNECT_FAILED, ["<VERS>"]),
        # The peer's own port plus 65536: a port that wrapped would reach it.
        ("port above 65535", "normal", lambda p: options(p + 65536, 0, MB, 1), 57, CONNECT_FAILED, None),
    ]

    def test_failures(self):
        for name, mode, make, code, status, first in self.CASES:
            with self.subTest(name):
                run = Run(mode, make, press_box=TOO_OLD_BOX if code == 6 else None)
                # A Linux exit status keeps the low 8 bits of the Windows one.
                self.assertEqual(run.rc, code & 0xFF)
                if code == 6:
                    self.assertTrue(run.box_pressed)
                if mode == "nogreet":
                    self.assertGreaterEqual(run.seconds, 59)
                row = run.last_row()
                self.assertEqual(row[STATUS_FIELD], status, row)
                if code in (57, 633):
                    self.assertEqual(row[RTT_FIELD], "", row)
                got = run.lines()
                # Connection 1 alone speaks; a failed first step sends nothing.
                self.assertEqual(sorted(got), [1] if first else [], got)
                if first:
                    # A failed pass has no result, so no speed notes.
                    assert_lines(self, got[1], first, row)


class HonestSpeeds(unittest.TestCase):
    """The speeds in the row against the bytes and clock of a peer that sets the pace.

    The peer takes every data line at 6 MiB a second and gives it at 12, so a
    write packet lasts about a sixth of a second, a read packet half that, and
    the client's own costs are a small part of either; a client that took one
    direction for the other would be a factor of two out. The client's clock
    of a write, and of a side-by-side phase less its staggered starts, runs
    around the peer's own, so its time is never shorter than the peer's but
    for the two clocks' difference. A read's clock, one packet after another,
    starts once the client has taken the "OK", so a loaded machine that wakes
    the client late after it takes that much off each packet (6 ms of its
    91 ms at a load of four times the cores): up to 10% short, where a packet
    left out of the sum would be 17%, and up to 10% above the peer's pace.
    However late a loaded machine wakes the client, its time lies within the
    peer's windows around its spans, from a line that the peer answered
    before them to the next line it took. No speed can beat the peer's pace,
    within the tolerance (5% side by side, where the chunks' own exchanges
    fall inside the phase as well). A packet size that is no multiple of
    1,000 shows binary units: a "Mbps" of 1,048,576 bits.
    """
    CLOCKS = 0.005  # the peer's clock against the client's, and the row's rounding
    READ_LATE = 0.10  # a successive read's clock against the peer's, for the client's late wake-ups
    RATES = {"write": 6 * MB, "read": 12 * MB}  # bytes a second on each connection
    # (name, test type, packet size, packets or streams, the result kind logged, tolerance)
    CASES = [("successive", 0, MB, 6, " (Average)", 0.03), ("four streams", 1, 4 * MB, 4, " (Maximum)", 0.05)]

    def test_speeds_match_the_peer(self):
        rates = ["--rate", str(self.RATES["write"]), "--read-rate", str(self.RATES["read"])]
        for name, kind, size, count, logged, tolerance in self.CASES:
            with self.subTest(name):
                run = Run("paced", lambda p: options(p, kind, size, count), peer_args=rates)
                self.assertEqual(run.rc, 0)
                row = run.last_row()
                self.assertEqual(row[STATUS_FIELD], logged, row)
                self.assertEqual((row[11], row[13]), ("Mbps", "Mbps"))
                for direction, speed_field, time_field in (("write", 10, 14), ("read", 12, 15)):
                    lines = run.clock(direction)
                    self.assertEqual(len(lines), count * (size // MB), lines)  # data lines of 1 MiB
                    total = sum(size for _, size, _, _ in lines)
                    self.assertEqual(total, size * count)
                    if kind == 0:  # one packet after another: their spans add up
                        least = sum(end - start for _, _, start, end in lines)
                        pace = self.RATES[direction]
                    else:
                        # Side by side: the client takes out its staggered starts as
                        # (streams - 1) measured 10 ms sleeps, never more than the
                        # starts took, so its phase holds at least the span from the
                        # last stream's first data line to the last end.
                        firsts = [min(s for c, _, s, _ in lines if c == conn) for conn in {c for c, *_ in lines}]
                        least = max(e for *_, e in lines) - max(firsts)
                        pace = self.RATES[direction] * count
                    # A write's clock, and a phase's, runs around the peer's own; a
                    # read's starts only once the client has taken the "OK".
                    short = self.READ_LATE if kind == 0 and direction == "read" else self.CLOCKS
                    reported_time = number(row[time_field])
                    # However late the client wakes, its spans lie within the peer's
                    # windows around them.
                    window = sum(run.windows(direction, kind == 1))
                    msg = f"{direction}: {reported_time} s reported, {least:.4f} s at the peer, {window:.4f} s around it"
                    self.assertGreaterEqual(reported_time / least, 1 - short, msg)
                    self.assertLessEqual(reported_time / window, 1 + self.CLOCKS, msg)
                    reported_bits = number(row[speed_field]) * MB
                    self.assertLessEqual(reported_bits / (8 * total / least), 1 + short, msg)
                    self.assertGreaterEqual(reported_bits / (8 * total / window), 1 - self.CLOCKS, msg)
                    # The peer's pace bounds a speed as its spans do: a late wake-up
                    # after the "OK" lifts a successive read above it as much.
                    self.assertLessEqual(reported_bits, 8 * pace * (1 + max(tolerance, short)), msg)


class BoxesByMode(unittest.TestCase):
    def test_refused_shows_its_box_in_d1_only(self):
        # /D3 shows none: the refused case of the failure table ends without a box.
        run = Run(None, lambda p: options(p, 0, MB, 1), press_box="Error Opening Channel To TWL Server",
                  display="/D1")
        self.assertTrue(run.box_pressed)
        self.assertEqual(run.rc, 0)
        self.assertEqual(run.last_row()[STATUS_FIELD], CONNECT_FAILED)


class ChunkRemainder(unittest.TestCase):
    """A packet that is no whole multiple of the chunk crosses as its whole
    chunks only, and the speeds are those of the bytes that crossed: the
    reported speed over the reported time gives them back."""
    DECIMAL = 1000000
    # (name, test type, packet size, packets or streams, chunk, chunks per packet, result kind)
    CASES = [
        ("two and a half binary chunks", 0, 5 * MB // 2, 2, MB, 2, " (Average)"),
        ("two and a half decimal chunks", 0, 5 * DECIMAL // 2, 2, DECIMAL, 2, " (Average)"),
        ("two streams of two and a half chunks", 1, 5 * MB // 2, 2, MB, 2, " (Maximum)"),
    ]

    def test_whole_chunks_cross_and_count(self):
        for name, kind, size, count, chunk, chunks, logged in self.CASES:
            with self.subTest(name):
                run = Run("normal", lambda p: options(p, kind, size, count))
                self.assertEqual(run.rc, 0)
                streams = count if kind else 1
                packets = 1 if kind else count
                write = []
                for i in range(packets):
                    for j in range(chunks):
                        write += ["<TEST>" + (str(packets) if i == j == 0 else ""), data(chunk)]
                read = [f"<SEND>{chunk}"] * (packets * chunks)
                first = ["<VERS>"] + ([f"<BURS>{streams}"] if kind else []) + [NAME]
                expected = {1: first + write + read + NOTES_END,
                            **{c: ["<BURS>999"] + write + read for c in range(2, streams + 1)}}
                got = run.lines()
                self.assertEqual(sorted(got), sorted(expected))
                row = run.last_row()
                for conn, patterns in expected.items():
                    assert_lines(self, got[conn], patterns, row)
                self.assertEqual(row[STATUS_FIELD], logged, row)
                self.assertEqual(row[6], f"{size:,}")
                unit = MB if size % 1000 else 1000000  # bits of one "Mbps"
                moved = streams * packets * chunks * chunk
                for speed_field, time_field in ((10, 14), (12, 15)):
                    bytes_back = number(row[speed_field]) * unit * number(row[time_field]) / 8
                    self.assertAlmostEqual(bytes_back / moved, 1, delta=0.005, msg=f"{row[speed_field]} Mbps, "
                                           f"{row[time_field]} s for {moved} bytes")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])  # a test name or two may follow
