#!/usr/bin/env python3
"""The benchmark behind bench/run (inside the sandbox, loopback only).

    bench.py SOURCE_DIR BUILD_DIR RESULTS_MD [--runs N] [--rows 1,2,...]

Every figure is the median of N runs (at least 5), the program's run and the
reference tool's run taking turns.
"""
import argparse
import asyncio
import csv
import io
import json
import os
import platform
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

LOOPBACK = "127.0.0.1"
MIB = 1048576
SOURCE, BUILD, RESULTS = sys.argv[1:4]
WINE_RUN = os.path.join(SOURCE, "tests", "harness", "wine-run")
TWDRIVE = os.path.join(BUILD, "bin", "twdrive.exe")
SERVER_QUIT = 1008
WRITE_SPEED, UNITS, READ_SPEED, STATUS = 10, 11, 12, 16
IPERF_SECONDS = 2
LOAD_CLIENTS = 1000
# The build measured: 32 (the product) or 64 where this machine cannot run 32-bit code.
ARCH = os.environ.get("TW_ARCH", "32")
# What the server's growth under load is held to: most of the 2 GiB that a
# 32-bit process has without large-address awareness. A 64-bit build has no
# such limit.
GROWTH_LIMIT_MIB = 1536 if ARCH == "32" else None
SCRATCH = tempfile.TemporaryDirectory(prefix="tw-bench-")
# Each Tarnwell speed is held to this share of the floor's speed.
FLOOR_TARGET = 0.8
FLOOR_LINES = 100  # data lines of 1 MiB per stream in a floor run


def free_port():
    with socket.socket() as s:
        s.bind((LOOPBACK, 0))
        return s.getsockname()[1]


def program_folder(exe, parent=None):
    folder = tempfile.mkdtemp(dir=parent or SCRATCH.name)
    shutil.copy(os.path.join(BUILD, "bin", exe), folder)
    return folder


def gbit(bits_per_second):
    return bits_per_second / 1e9


# ---- memory and threads of a Wine process, from /proc --------------------------

def wine_pid(exe, folder):
    """The Linux process that runs EXE from FOLDER (Wine names it after the program)."""
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/comm") as f:
                comm = f.read().strip()
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmd = f.read().decode("latin-1")
        except OSError:
            continue
        if comm == exe[:15] and os.path.basename(folder) in cmd:
            return int(pid)
    return None


class Sampler:
    """Polls one Wine process: peak resident and virtual size, most threads."""

    def __init__(self, exe, folder):
        self.exe, self.folder = exe, folder
        self.hwm = self.peak = self.threads = 0
        self.size = self.most_size = 0  # VmSize at the last look, and the most seen
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        pid = None
        while not self.stopping:
            pid = pid or wine_pid(self.exe, self.folder)
            if pid:
                try:
                    with open(f"/proc/{pid}/status") as f:
                        status = dict(line.split(":", 1) for line in f if ":" in line)
                    self.hwm = max(self.hwm, int(status["VmHWM"].split()[0]) * 1024)
                    self.peak = max(self.peak, int(status["VmPeak"].split()[0]) * 1024)
                    self.threads = max(self.threads, int(status["Threads"]))
                    self.size = int(status["VmSize"].split()[0]) * 1024
                    self.most_size = max(self.most_size, self.size)
                except (OSError, KeyError, ValueError):
                    pid = None
            time.sleep(0.05)

    def stop(self):
        self.stopping = True
        self.thread.join()
        return self


# ---- the real programs ------------------------------------------------------------

def drive(*args):
    r = subprocess.run([WINE_RUN, TWDRIVE] + [str(a) for a in args], capture_output=True, text=True, timeout=120)
    return r.returncode, r.stdout.strip()


class TwlServer:
    """TWL_Server.exe on a free loopback port, with no log file or table."""

    def __init__(self):
        self.folder = program_folder("TWL_Server.exe")
        self.port = free_port()
        with open(os.path.join(self.folder, "TWLS_Settings.ini"), "w", newline="") as f:
            f.write("[Settings]\r\nPort=%d\r\nLogging=0\r\nTable=0\r\n" % self.port)
        env = dict(os.environ, TW_TIMEOUT="1200")
        self.proc = subprocess.Popen([WINE_RUN, os.path.join(self.folder, "TWL_Server.exe")], env=env,
                                     start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rc, self.window = drive("wait-window", "FORM_TWL_SERVER_MAINTWLS_CLASS:", 120000)
        if rc != 0:
            self.kill()
            raise RuntimeError("the server window did not appear")
        deadline = time.time() + 60
        while not self._answers():
            if time.time() > deadline:
                self.kill()
                raise RuntimeError("the server does not answer on port %d" % self.port)
            time.sleep(0.2)
        self.sampler = Sampler("TWL_Server.exe", self.folder)
        time.sleep(1)
        self.idle_size = self.sampler.size  # the address space Wine reserves up front

    def _answers(self):
        try:
            with socket.create_connection((LOOPBACK, self.port), timeout=5) as s:
                greeting = s.makefile("rb").readline()
                s.sendall(b"<CLOS>\r\n")
                return greeting.startswith(b"Connected to TWL Server")
        except OSError:
            return False

    def stop(self):
        self.sampler.stop()
        drive("click", self.window, SERVER_QUIT)
        try:
            self.proc.wait(60)
        except subprocess.TimeoutExpired:
            self.kill()
        shutil.rmtree(self.folder, ignore_errors=True)
        return self.sampler

    def kill(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except OSError:
            pass
        self.proc.wait()


class ClientRun:
    """One Tarnwell.exe /D3 (or /D2) run of an option list; its CSV row, peak memory and seconds."""

    def __init__(self, target, test_type, packet, count, cache_bypass=0, timeout=600, mode="/D3"):
        self.folder = program_folder("Tarnwell.exe")
        binary = packet % 1000 != 0
        self.unit_base = 1024.0 if binary else 1000.0
        option_list = f"{target},{test_type},{packet},{count},0,0,{cache_bypass},1,0,1"
        sampler = Sampler("Tarnwell.exe", self.folder)
        env = dict(os.environ, TW_TIMEOUT=str(timeout))
        started = time.time()
        r = subprocess.run([WINE_RUN, os.path.join(self.folder, "Tarnwell.exe"), mode, option_list],
                           cwd=self.folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=timeout + 30)
        self.seconds = time.time() - started
        self.memory = sampler.stop()
        self.rc = r.returncode
        self.row = self._last_row()
        shutil.rmtree(self.folder, ignore_errors=True)
        # A finished pass names its kind of result there, a failed one its error.
        if self.rc != 0 or not self.row or "Error" in self.row[STATUS]:
            raise RuntimeError("client run %s ended with %s, row %r" % (option_list, self.rc, self.row))

    def _last_row(self):
        try:
            with open(os.path.join(self.folder, "TWL Log.csv"), encoding="latin-1", newline="") as f:
                rows = list(csv.reader(io.StringIO(f.read())))
        except OSError:
            return None
        return rows[-1] if rows else None

    def _speed(self, field):
        # Unit index 1: megabits, in the run's base (1024 for a binary packet size).
        return float(self.row[field].replace(",", "")) * self.unit_base ** 2

    @property
    def write(self):
        return self._speed(WRITE_SPEED)

    @property
    def read(self):
        return self._speed(READ_SPEED)


# ---- reference tools --------------------------------------------------------------

class Iperf:
    def __init__(self):
        self.port = free_port()
        self.proc = subprocess.Popen(["iperf3", "-s", "-B", LOOPBACK, "-p", str(self.port)],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def run(self, streams):
        r = subprocess.run(["iperf3", "-c", LOOPBACK, "-p", str(self.port), "-P", str(streams),
                            "-t", str(IPERF_SECONDS), "-J"], capture_output=True, text=True, timeout=60)
        end = json.loads(r.stdout)["end"]
        return end["sum_received"]["bits_per_second"]

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


class Floor:
    """The floor: bench/floor_server.exe and floor_client.exe, the test's bare
    exchange under the same Wine with no program logic."""

    def __init__(self):
        self.port = free_port()
        self.folder = program_folder("floor_server.exe")
        shutil.copy(os.path.join(BUILD, "bin", "floor_client.exe"), self.folder)
        self.proc = subprocess.Popen([WINE_RUN, os.path.join(self.folder, "floor_server.exe"), str(self.port)],
                                     env=dict(os.environ, TW_TIMEOUT="7200"), start_new_session=True,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 60
        while True:
            try:
                socket.create_connection((LOOPBACK, self.port), timeout=5).close()
                break
            except OSError:
                if time.time() > deadline:
                    self.stop()
                    raise RuntimeError("the floor server does not answer on port %d" % self.port)
                time.sleep(0.2)

    def run(self, streams):
        """Write and read speeds in bits a second, reckoned as Tarnwell does:
        one stream by its timed spans, several by the phase's elapsed time."""
        r = subprocess.run([WINE_RUN, os.path.join(self.folder, "floor_client.exe"), str(self.port), str(streams),
                            str(FLOOR_LINES)], capture_output=True, text=True, timeout=300)
        phases = dict((m.group(1), (int(m.group(2)), float(m.group(3)), float(m.group(4)))) for m in
                      re.finditer(r"(write|read) bytes (\d+) span ([0-9.]+) elapsed ([0-9.]+)", r.stdout))
        if r.returncode != 0 or len(phases) != 2:
            raise RuntimeError("floor_client %d: %s %s" % (streams, r.stdout, r.stderr))
        return [8 * nbytes / (span if streams == 1 else elapsed) for nbytes, span, elapsed in
                (phases["write"], phases["read"])]

    def stop(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except OSError:
            pass
        self.proc.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


def dd(*args):
    r = subprocess.run(["dd"] + list(args), capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))
    m = re.search(r"(\d+) bytes .* copied, ([0-9.e+-]+) s", r.stderr)
    if r.returncode != 0 or not m:
        raise RuntimeError("dd %s: %s" % (" ".join(args), r.stderr))
    return 8 * int(m.group(1)) / float(m.group(2))


# ---- the counting peer: a stand-in server with its own clock ------------------------

class CountingPeer:
    """Speaks the test protocol on 127.0.0.1 and times each data line it is sent
    on its own clock: from sending the OK that lets the client start the line
    to the line's LF arriving."""

    def __init__(self):
        self.lst = socket.socket()
        self.lst.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.lst.bind((LOOPBACK, 0))
        self.lst.listen(64)
        self.port = self.lst.getsockname()[1]
        self.lock = threading.Lock()
        self.reset()
        threading.Thread(target=self._accept, daemon=True).start()

    def reset(self):
        with self.lock:
            self.write_bytes = self.write_seconds = 0
            self.read_bytes = 0
            # The whole write phase on the peer's clock: from the first
            # <TEST> that came to the OK after the last data line.
            self.first_test = self.last_ok = None

    def _accept(self):
        while True:
            try:
                s, _ = self.lst.accept()
            except OSError:
                return
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            threading.Thread(target=self._serve, args=(s,), daemon=True).start()

    def _serve(self, s):
        buf = bytearray(4 * MIB)
        view = memoryview(buf)
        pending = b""
        last_send = MIB
        with s:
            s.sendall(b"Connected to TWL Server v1.3.  Your IP address is 127.0.0.1.\r\n")
            while True:
                while b"\n" not in pending:
                    n = s.recv_into(buf)
                    if not n:
                        return
                    pending += view[:n]
                line, pending = pending.split(b"\n", 1)
                tag = line[:6].upper()
                if tag == b"<TEST>":
                    # The client starts its clock once it has this OK.
                    sent_ok = time.perf_counter()
                    with self.lock:
                        if self.first_test is None:
                            self.first_test = sent_ok
                    s.sendall(b"OK\r\n")
                    self._data_line(s, pending, buf, view, sent_ok)
                    pending = b""
                    s.sendall(b"OK\r\n")
                    with self.lock:
                        self.last_ok = time.perf_counter()
                elif tag == b"<SEND>":
                    digits = re.sub(rb"\D", b"", line[6:])
                    last_send = int(digits) if digits else last_send
                    payload = b"!" * max(last_send - 2, 0) + b"\r\n"
                    s.sendall(b"OK\r\n" + payload)
                    with self.lock:
                        self.read_bytes += len(payload)
                elif tag == b"<VERS>":
                    s.sendall(b"1.3\r\n")
                elif tag == b"<CLOS>":
                    return
                elif tag in (b"<BURS>", b"<NOTE>", b"<MISC>"):
                    s.sendall(b"OK\r\n")

    def _data_line(self, s, pending, buf, view, sent_ok):
        """Reads one data line: the client sends nothing after its LF until the OK."""
        count = len(pending)
        ended = pending.endswith(b"\n")
        while not ended:
            n = s.recv_into(buf)
            if not n:
                return
            count += n
            ended = buf[n - 1] == 10
        spent = time.perf_counter() - sent_ok
        with self.lock:
            self.write_bytes += count
            self.write_seconds += spent

    def close(self):
        self.lst.close()


# ---- the load client: many sessions at once -------------------------------------------

async def load_session(port, all_connected, connected, results, connecting):
    try:
        # A few connects pending at a time: the row measures the sessions the
        # server holds, not how its listen queue takes a burst.
        async with connecting:
            reader, writer = await asyncio.wait_for(asyncio.open_connection(LOOPBACK, port), 120)
            greeting = await asyncio.wait_for(reader.readline(), 120)
    except (OSError, asyncio.TimeoutError):
        results.append("connect failed")
        connected()
        return
    try:
        connected()
        await asyncio.wait_for(all_connected.wait(), 180)
        writer.write(b"<VERS>\r\n")
        version = await asyncio.wait_for(reader.readline(), 120)
        writer.write(b"<TEST>1\r\n")
        ok1 = await asyncio.wait_for(reader.readline(), 120)
        writer.write(b"!" * 9998 + b"\r\n")
        ok2 = await asyncio.wait_for(reader.readline(), 120)
        writer.write(b"<SEND>10000\r\n")
        ok3 = await asyncio.wait_for(reader.readline(), 120)
        data = await asyncio.wait_for(reader.readline(), 120)
        writer.write(b"<CLOS>\r\n")
        await writer.drain()
        good = (greeting.startswith(b"Connected to TWL Server") and version == b"1.3\r\n" and
                ok1 == ok2 == ok3 == b"OK\r\n" and len(data) == 10000)
        results.append("completed" if good else "wrong reply")
    except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError) as e:
        results.append(type(e).__name__)
    finally:
        writer.close()


async def load_run(port, clients):
    all_connected = asyncio.Event()
    results = []
    count = [0]

    def connected():
        count[0] += 1
        if count[0] == clients:
            all_connected.set()

    connecting = asyncio.Semaphore(4)
    await asyncio.gather(*(load_session(port, all_connected, connected, results, connecting)
                           for _ in range(clients)))
    kinds = {k: results.count(k) for k in set(results)}
    if set(kinds) != {"completed"}:
        print("    load run ended:", kinds, flush=True)
    return results.count("completed")


# ---- rows ---------------------------------------------------------------------------

def median(values):
    return statistics.median(values)


class Table:
    def __init__(self):
        self.rows = []
        self.spreads = []  # the runs behind a speed row's medians

    def add(self, name, ours, reference, ratio, target, met, floor="-", floor_ratio="-"):
        verdict = "" if target == "-" else "met" if met else "MISSED"  # a figure without a target
        self.rows.append((name, ours, reference, ratio, floor, floor_ratio, target, verdict))
        print("  %-42s %-12s %-22s %-6s %-14s %-6s %s" % self.rows[-1][:7], flush=True)

    def add_speed(self, name, ours, iperf_label, iperf, floors):
        """The medians of a Tarnwell speed's runs against iperf3 and against the
        floor's runs; held to 0.8 of the floor."""
        # Held to the floor run by run: the machine's own speed drifts from one
        # run to the next, and the two runs of a pair lie next to each other.
        mine, floor = median(ours), median(floors)
        ratios = [a / b for a, b in zip(ours, floors)]
        to_floor = median(ratios)
        self.add(name, "%.2f" % gbit(mine), "%s: %.2f" % (iperf_label, gbit(iperf)), "%.2f" % (mine / iperf),
                 ">= %.2f of floor" % FLOOR_TARGET, to_floor >= FLOOR_TARGET, "%.2f" % gbit(floor),
                 "%.2f" % to_floor)
        runs = lambda values: " ".join("%.2f" % gbit(v) for v in values)
        detail = "Tarnwell %s; floor %s; ratio %s" % (runs(ours), runs(floors), " ".join("%.2f" % r for r in ratios))
        self.spreads.append("%s: %s" % (name, detail))
        print("    runs, in order: " + detail, flush=True)


def speed_runs(runs, client_run, streams, iperf):
    """Runs of the client, iperf3 and the floor at one stream count: the client's
    write and read speeds, iperf3's and the floor's, each a list in the order
    of the runs. Every run starts TWL_Server.exe and the floor's server afresh,
    so that how one server process happens to lie in memory and on the cores
    is not carried into all of its row's runs; and the client and the floor
    take turns at going first, so that neither always follows iperf3."""
    writes, reads, refs, floor_writes, floor_reads = [], [], [], [], []
    for run in range(runs):
        server, floor = TwlServer(), Floor()
        try:
            def ours():
                c = client_run(server.port)
                writes.append(c.write)
                reads.append(c.read)

            def floors():
                w, r = floor.run(streams)
                floor_writes.append(w)
                floor_reads.append(r)

            first, second = (ours, floors) if run % 2 == 0 else (floors, ours)
            first()
            refs.append(iperf.run(streams))
            second()
        finally:
            floor.stop()
            server.stop()
    return writes, reads, refs, floor_writes, floor_reads


def row_one_stream(table, runs, iperf):
    print("1. loopback, one stream", flush=True)
    writes, reads, refs, floor_writes, floor_reads = speed_runs(
        runs, lambda port: ClientRun(f"{LOOPBACK}:{port}", 0, MIB, 100), 1, iperf)
    ref = median(refs)
    table.add_speed("1 stream write, 100 x 1 MiB (Gbit/s)", writes, "iperf3 -P 1", ref, floor_writes)
    table.add_speed("1 stream read, 100 x 1 MiB (Gbit/s)", reads, "iperf3 -P 1", ref, floor_reads)


def row_streams(table, runs, iperf):
    print("2. loopback, 8 and 25 streams", flush=True)
    for streams in (8, 25):
        writes, reads, refs, floor_writes, floor_reads = speed_runs(
            runs, lambda port: ClientRun(f"{LOOPBACK}:{port}", 1, 100 * MIB, streams), streams, iperf)
        ref = median(refs)
        for what, ours, floors in (("write", writes, floor_writes), ("read", reads, floor_reads)):
            table.add_speed("%d streams %s, 100 MiB each (Gbit/s)" % (streams, what), ours,
                            "iperf3 -P %d" % streams, ref, floors)


def row_accuracy(table, runs):
    print("3. accuracy against the counting peer", flush=True)
    peer = CountingPeer()
    ratios, read_counts, long_ratios = [], [], []
    for _ in range(runs):
        peer.reset()
        c = ClientRun(f"{LOOPBACK}:{peer.port}", 0, MIB, 100)
        peer_speed = 8 * peer.write_bytes / peer.write_seconds
        ratios.append((c.write / peer_speed, c.write, peer_speed, peer.write_bytes))
        read_counts.append(peer.read_bytes)
        # One packet of 100 MiB as 1 MiB lines, in a simultaneous test of one
        # stream: the client times the whole phase, and so does the peer.
        peer.reset()
        c = ClientRun(f"{LOOPBACK}:{peer.port}", 1, 100 * MIB, 1)
        peer_speed = 8 * peer.write_bytes / (peer.last_ok - peer.first_test)
        long_ratios.append((c.write / peer_speed, c.write, peer_speed))
    peer.close()
    ratios.sort()
    ratio, client, counted, nbytes = ratios[len(ratios) // 2]
    table.add("write speed, 1 MiB packets, client / peer clock", "%.3f Gbit/s" % gbit(client),
              "peer: %.3f Gbit/s" % gbit(counted), "%.3f" % ratio, "-", True)
    long_ratios.sort()
    ratio, client, counted = long_ratios[len(long_ratios) // 2]
    table.add("write speed, one 100 MiB packet, client / peer clock", "%.3f Gbit/s" % gbit(client),
              "peer: %.3f Gbit/s" % gbit(counted), "%.3f" % ratio, "0.98-1.02", abs(ratio - 1) <= 0.02)
    table.add("bytes the peer counted (write, read)", "%d" % (100 * MIB), "%d, %d" % (nbytes, median(read_counts)),
              "%.3f" % (nbytes / (100 * MIB)), "1.000", nbytes == 100 * MIB == median(read_counts))


PACED_RATE = 25 * MIB  # bytes a second, each direction


def row_paced_accuracy(table, runs):
    """The client's speeds against a peer that sets the pace and keeps its own clock.

    At full loopback speed a 1 MiB packet lasts a fraction of a millisecond, and
    the two clocks differ by the time each process takes to wake. The test
    suite's fake peer, in its paced mode, takes and gives every data line at a
    set rate, so a packet lasts about 40 ms and both clocks time the same
    transfer.
    """
    print("3. accuracy at a set pace", flush=True)
    folder = tempfile.mkdtemp(dir=SCRATCH.name)
    ready, record = os.path.join(folder, "port"), os.path.join(folder, "record.txt")
    peer = subprocess.Popen([sys.executable, os.path.join(SOURCE, "tests", "peers", "fake_peer.py"), "--ready", ready,
                             "--record", record, "--mode", "paced", "--rate", str(PACED_RATE), "--seconds", "3600"])
    try:
        while not (os.path.exists(ready) and open(ready).read().strip()):
            time.sleep(0.05)
        port = int(open(ready).read())
        ratios = {"write": [], "read": []}
        for _ in range(runs):
            open(record + ".clock", "w").close()
            c = ClientRun(f"{LOOPBACK}:{port}", 0, MIB, 50)
            time.sleep(0.3)  # the peer writes its last clock line
            spans = {"write": [0, 0.0], "read": [0, 0.0]}
            with open(record + ".clock") as f:
                for line in f:
                    _, direction, size, start, end = line.split("\t")
                    if direction not in spans:  # the arrival of a command line
                        continue
                    spans[direction][0] += int(size)
                    spans[direction][1] += float(end) - float(start)
            for direction, speed in (("write", c.write), ("read", c.read)):
                nbytes, seconds = spans[direction]
                ratios[direction].append((speed / (8 * nbytes / seconds), speed, 8 * nbytes / seconds))
    finally:
        peer.kill()
        peer.wait()
    for direction in ("write", "read"):
        got = sorted(ratios[direction])
        ratio, client, counted = got[len(got) // 2]
        table.add("%s speed at %d MiB/s, client / peer clock" % (direction, PACED_RATE // MIB),
                  "%.1f Mbit/s" % (client / 1e6), "peer: %.1f Mbit/s" % (counted / 1e6), "%.3f" % ratio,
                  "0.98-1.02", abs(ratio - 1) <= 0.02)


def row_folders(table, runs):
    print("4. folder test against dd", flush=True)
    for kind, parent in (("tmpfs", "/dev/shm"), ("disk", "/var/tmp")):
        writes, reads, dd_writes, dd_reads = [], [], [], []
        for _ in range(runs):
            folder = tempfile.mkdtemp(prefix="tw-bench-", dir=parent)
            try:
                c = ClientRun("Z:" + folder.replace("/", "\\"), 0, MIB, 100, cache_bypass=1)
                writes.append(c.write)
                reads.append(c.read)
                f = os.path.join(folder, "dd.bin")
                dd_writes.append(dd("if=/dev/zero", "of=" + f, "bs=1M", "count=100", "oflag=sync"))
                dd_reads.append(dd("if=" + f, "of=/dev/null", "bs=1M"))
            finally:
                shutil.rmtree(folder, ignore_errors=True)
        for what, ours, ref, dd_args in (("write", writes, dd_writes, "oflag=sync"), ("read", reads, dd_reads, "")):
            a, b = median(ours), median(ref)
            table.add("%s folder %s, 100 x 1 MiB (Gbit/s)" % (kind, what), "%.2f" % gbit(a),
                      ("dd %s: %.2f" % (dd_args, gbit(b))).replace("  ", " "), "%.2f" % (a / b), "-", True)


def row_capacity(table, runs):
    print("5. server capacity, %d clients at once" % LOAD_CLIENTS, flush=True)
    done, hwm, peak, grown, threads = [], [], [], [], []
    for _ in range(runs):
        server = TwlServer()
        done.append(asyncio.run(load_run(server.port, LOAD_CLIENTS)))
        time.sleep(0.5)
        idle = server.idle_size
        s = server.stop()
        hwm.append(s.hwm)
        peak.append(s.peak)
        # VmPeak holds a peak of Wine's own start-up; the load's growth is in VmSize.
        grown.append(s.most_size - idle)
        threads.append(s.threads)
    c, v, g = median(done), median(peak), median(grown)
    table.add("clients completed", "%d" % c, "of %d" % LOAD_CLIENTS, "%.3f" % (c / LOAD_CLIENTS), "1.000",
              c == LOAD_CLIENTS)
    table.add("server peak virtual (VmPeak, MiB)", "%.0f" % (v / MIB), "idle: %.0f" % ((v - g) / MIB), "-", "-", True)
    if GROWTH_LIMIT_MIB:
        table.add("server virtual growth under load (MiB)", "%.0f" % (g / MIB), "limit %d" % GROWTH_LIMIT_MIB,
                  "%.2f" % (g / (GROWTH_LIMIT_MIB * MIB)), "< 1.00", g < GROWTH_LIMIT_MIB * MIB)
    else:
        table.add("server virtual growth under load (MiB)", "%.0f" % (g / MIB), "no limit (64-bit build)", "-", "-",
                  True)
    table.add("server peak resident (VmHWM, MiB)", "%.0f" % (median(hwm) / MIB), "-", "-", "-", True)
    table.add("server threads at most", "%d" % median(threads), "-", "-", "-", True)


def row_client_cost(table, runs):
    print("6. client memory, 25 streams", flush=True)
    server = TwlServer()
    big, small = [], []
    for _ in range(runs):
        big.append(ClientRun(f"{LOOPBACK}:{server.port}", 1, 1000000000, 25).memory)
        small.append(ClientRun(f"{LOOPBACK}:{server.port}", 1, 100000000, 25).memory)
    server.stop()
    for what, key in (("resident (VmHWM)", "hwm"), ("virtual (VmPeak)", "peak")):
        a = median([getattr(m, key) for m in big])
        b = median([getattr(m, key) for m in small])
        table.add("client %s, 1 GB vs 100 MB packets (MiB)" % what, "%.0f" % (a / MIB), "100 MB: %.0f" % (b / MIB),
                  "%.2f" % (a / b), "<= 1.10", a / b <= 1.10)


FAST_CLIENT_SECONDS = 20
ANSWER_LIMIT_MS = 2000
WINDOW_PROBE = os.path.join(BUILD, "bin", "window_probe.exe")


def window_worst_answer(server, seconds):
    """The slowest answer of the server's window, in ms, asked every 50 ms for that long."""
    r = subprocess.run([WINE_RUN, WINDOW_PROBE, server.window, str(seconds)], capture_output=True, text=True,
                       timeout=seconds + 120)
    found = re.match(r"^answered \d+ worst (\d+)", r.stdout.strip())
    if not found:
        raise RuntimeError("window_probe: %r %r" % (r.stdout, r.stderr))
    return int(found.group(1))


def load_rows(table, name, what, rates, worst):
    table.add("%s: %s a second" % (name, what), "%.0f" % median(rates), "-", "-", "-", True)
    w = median(worst)
    table.add("%s: window's worst answer (ms)" % name, "%d" % w, "limit %d" % ANSWER_LIMIT_MS,
              "%.2f" % (w / ANSWER_LIMIT_MS), "<= 1.00", w <= ANSWER_LIMIT_MS)


def row_fast_client(table, runs):
    """One client that loops the write test with 64-byte packets, each test one
    log line, while the window is asked every 50 ms whether it answers."""
    print("8. one fast client, %d s" % FAST_CLIENT_SECONDS, flush=True)
    sys.path.insert(0, os.path.join(SOURCE, "tests", "server"))
    from server_tests import FastClient  # the server test's client: the same loop
    rates, worst = [], []
    for _ in range(runs):
        server = TwlServer()
        try:
            fast = FastClient(server.port)
            worst.append(window_worst_answer(server, FAST_CLIENT_SECONDS))
            rates.append(fast.tests / FAST_CLIENT_SECONDS)
        finally:
            server.stop()
    load_rows(table, "fast client", "log lines served", rates, worst)


RECONNECT_CLIENTS = 20
RECONNECT_SECONDS = 20


def row_reconnecting_clients(table, runs):
    """Clients that loop connect, greeting, "<CLOS>", as scheduled computers or
    a monitoring probe of the port do, while the window is asked every 50 ms
    whether it answers."""
    print("10. %d clients reconnecting in a loop, %d s" % (RECONNECT_CLIENTS, RECONNECT_SECONDS), flush=True)
    sys.path.insert(0, os.path.join(SOURCE, "tests", "server"))
    from server_tests import ReconnectingClients  # the server test's clients: the same loop
    rates, worst = [], []
    for _ in range(runs):
        server = TwlServer()
        try:
            started = time.time()
            clients = ReconnectingClients(server.port, RECONNECT_CLIENTS)
            try:
                worst.append(window_worst_answer(server, RECONNECT_SECONDS))
                rates.append(clients.greeted / (time.time() - started))
            finally:
                clients.stop()
        finally:
            server.stop()
    load_rows(table, "reconnecting clients", "sessions", rates, worst)


LOG_VIEWER_SIZES = (100000, 1000000)
LOG_VIEWER_OPERATIONS = ("open", "sort", "select-all", "delete-all", "delete-all-but-one", "close")
LOG_VIEWER_LIMIT_S = 2.0      # each operation at 100,000 rows, and the longest answer at any size
LOG_VIEWER_GROWTH = 10
LOG_VIEWER_CANCEL_S = 0.5     # Esc while the log is read
LOG_VIEWER_MEMORY = 2.5       # the program's peak resident memory against the log's size


def log_viewer_run(rows):
    """One run of bench/logviewer_bench.exe: the seconds of each operation, and
    of the longest answer of the program's windows while it ran."""
    # Tarnwell.exe runs from the benchmark's folder of its own for that size.
    sampler = Sampler("Tarnwell.exe", "twc_logviewer_bench_%d" % rows)
    try:
        r = subprocess.run([WINE_RUN, os.path.join(BUILD, "bin", "logviewer_bench.exe"), str(rows)],
                           capture_output=True, text=True, timeout=1800, env=dict(os.environ, TW_TIMEOUT="1700"))
    finally:
        sampler.stop()
    found = dict((m.group(1), float(m.group(2))) for m in re.finditer(r"^([a-z-]+) ([0-9.]+)\s*$", r.stdout, re.M))
    operations = LOG_VIEWER_OPERATIONS + ("cancel-loading",)
    wanted = set(operations) | set(op + "-answer" for op in operations) | {"log-bytes"}
    if r.returncode != 0 or set(found) != wanted:
        raise RuntimeError("logviewer_bench %d: %s %s" % (rows, r.stdout, r.stderr))
    found["memory"] = sampler.hwm / found["log-bytes"]
    return found


def row_log_viewer(table, runs):
    print("7. log viewer, %s rows" % " and ".join("{:,}".format(n) for n in LOG_VIEWER_SIZES), flush=True)
    small, large = LOG_VIEWER_SIZES
    operations = LOG_VIEWER_OPERATIONS + ("cancel-loading",)
    names = operations + tuple(op + "-answer" for op in operations) + ("log-bytes", "memory")
    times = {n: {op: [] for op in names} for n in LOG_VIEWER_SIZES}
    for _ in range(runs):
        for n in LOG_VIEWER_SIZES:
            for op, t in log_viewer_run(n).items():
                times[n][op].append(t)
    for op in LOG_VIEWER_OPERATIONS:
        a, b = median(times[large][op]), median(times[small][op])
        # The growth is held only where the small figure is more than the timer's grain.
        ratio = a / max(b, 0.01)
        table.add("log viewer %s, %s rows (s)" % (op, "{:,}".format(large)), "%.2f" % a,
                  "%s rows: %.2f" % ("{:,}".format(small), b), "%.1f" % ratio,
                  "<= %dx, %s rows <= %.0f s" % (LOG_VIEWER_GROWTH, "{:,}".format(small), LOG_VIEWER_LIMIT_S),
                  ratio <= LOG_VIEWER_GROWTH and b <= LOG_VIEWER_LIMIT_S)
    a, b = max(times[large]["cancel-loading"]), max(times[small]["cancel-loading"])
    table.add("log viewer Esc while reading, %s rows (s)" % "{:,}".format(large), "%.2f" % a,
              "%s rows: %.2f" % ("{:,}".format(small), b), "-", "<= %.1f s" % LOG_VIEWER_CANCEL_S,
              max(a, b) <= LOG_VIEWER_CANCEL_S)
    a, b = max(times[large]["memory"]), max(times[small]["memory"])
    table.add("log viewer peak resident / log size, %s rows (%.0f MiB log)" % (
                  "{:,}".format(large), median(times[large]["log-bytes"]) / MIB), "%.2f" % a,
              "%s rows: %.2f" % ("{:,}".format(small), b), "-", "<= %.1f" % LOG_VIEWER_MEMORY, a <= LOG_VIEWER_MEMORY)
    for op in operations:
        # The worst of all runs: one window that did not answer is one too many.
        a, b = max(times[large][op + "-answer"]), max(times[small][op + "-answer"])
        table.add("log viewer answer during %s, %s rows (s)" % (op, "{:,}".format(large)), "%.2f" % a,
                  "%s rows: %.2f" % ("{:,}".format(small), b), "-", "<= %.0f s" % LOG_VIEWER_LIMIT_S,
                  max(a, b) <= LOG_VIEWER_LIMIT_S)


WINDOW_PASS_BYTES = 100000
WINDOW_PASS_MARGIN_S = 0.7
WINDOW_OPENINGS = ("config", "viewer", "network")


def row_windows(table, runs):
    """A folder test's pass with the status window (/D2) against the same pass
    without a window (/D3), the two taking turns; then the time each of three
    windows takes to show."""
    print("9. windows: /D2 against /D3, and three windows opened", flush=True)
    seconds = {"/D2": [], "/D3": []}
    for run in range(runs):
        for mode in (("/D2", "/D3") if run % 2 == 0 else ("/D3", "/D2")):
            folder = tempfile.mkdtemp(prefix="tw-bench-", dir="/dev/shm")
            try:
                seconds[mode].append(ClientRun("Z:" + folder.replace("/", "\\"), 0, WINDOW_PASS_BYTES, 1,
                                               mode=mode).seconds)
            finally:
                shutil.rmtree(folder, ignore_errors=True)
    d2, d3 = median(seconds["/D2"]), median(seconds["/D3"])
    table.add("/D2 pass of a 100,000-byte folder test (s)", "%.2f" % d2, "/D3: %.2f" % d3, "%.2f" % (d2 / d3),
              "<= /D3 + %.1f s" % WINDOW_PASS_MARGIN_S, d2 <= d3 + WINDOW_PASS_MARGIN_S)
    table.spreads.append("/D2 and /D3 passes (s): /D2 %s; /D3 %s" % (" ".join("%.2f" % v for v in seconds["/D2"]),
                                                                    " ".join("%.2f" % v for v in seconds["/D3"])))
    r = subprocess.run([WINE_RUN, os.path.join(BUILD, "bin", "window_bench.exe"), str(runs)], capture_output=True,
                       text=True, timeout=900, env=dict(os.environ, TW_TIMEOUT="800"))
    found = {}
    for m in re.finditer(r"^([a-z]+) ([0-9.]+)\s*$", r.stdout, re.M):
        found.setdefault(m.group(1), []).append(float(m.group(2)))
    if r.returncode != 0 or set(found) != set(WINDOW_OPENINGS):
        raise RuntimeError("window_bench: %s %s" % (r.stdout, r.stderr))
    names = {"config": "configuration dialog", "viewer": "log viewer", "network": "network window"}
    for name in WINDOW_OPENINGS:
        table.add("%s shown after the click (s)" % names[name], "%.3f" % median(found[name]), "-", "-", "-", True)


# ---- report -------------------------------------------------------------------------

def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    wine = subprocess.run([os.environ.get("WINELOADER", "wine"), "--version"], capture_output=True, text=True).stdout.strip()
    iperf = subprocess.run(["iperf3", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    return "%d cores, %s; Linux %s; %s; %s; the %s-bit build" % (os.cpu_count(), model, platform.release(), wine,
                                                                iperf, ARCH)


NOTE = """# Benchmark results

Written by `bench/run` on {date}, {runs} runs per figure, on this machine:
{machine}.

Everything ran inside the test sandbox (a network namespace with only
loopback); all traffic went to 127.0.0.1. Each figure is the median of {runs}
runs, the program's run and the reference tools' runs taking turns. "Ratio" is
the program's figure over the reference figure; for the speeds of rows 1 and 2
there are two references, iperf3 and the floor, and the target is held against
the floor. In rows 1 and 2 every run starts TWL_Server.exe and the floor's
server afresh (one server process kept for a whole row lent all of the row's
runs its one placement in memory and on the cores: the floor's one-stream read
lay between 17.9 and 19.3 Gbit/s in the five runs of one bench run and between
16.4 and 17.4 in all five of the next), and Tarnwell and the floor go first in
turn, with iperf3 between them. The ratio to the floor is the median of the
five runs' own ratios, each run's Tarnwell figure over the floor's figure of the
same run: the machine's speed drifts from run to run (in one bench run both
programs' one-stream writes fell from about 10 to 6.5 Gbit/s over its five
runs), and the two halves of a run lie next to each other. Every run behind
the medians is listed below the table.

The floor is what Wine allows for the test's own exchange: bench/floor_server.exe
and bench/floor_client.exe, two bare Win32 programs built by `bench/run` with the
same toolchain as the measured build and run under the same Wine. They connect
(with the programs' socket options, and the greeting), then for each packet send
a command, an OK and a 1 MiB data line, with nothing else around it, and with the
programs' own line reader, receives, buffers and scan: buffers of a line and 4 KiB, so that
a receive of a whole line comes back short (the server's lent from a pool
of the server's own while a data line streams in, its commands read through
64 KiB of the session's own); a read's OK taken alone, so that its
data line is received inside the timed span, and the line's receives asking for
what is left of it and a byte more, as the client's do; each line's end found
16 bytes at a time by the programs' scan (the C library's memchr goes byte by
byte under Wine); the OK and a read's data line sent one after the other, as the
server sends them; and each side's data lines sent from one line that all its
streams share, as the client's streams and the server's sessions send theirs
(a line of each stream's own has 8 or 25 streams' sends read as many MiB where
the programs' read the same one). A write is timed from the line's first byte
sent to its OK, a read from its OK to the line's end. Like a test, it runs the
write phase and then the read phase over the same connections, and reckons its
speeds as the client does: one stream (100 lines, the test's 10 ms pause after
each, its last 2 ms spent awake, as below) by its timed spans; 8 and 25
streams (100 lines each) by the phase's elapsed time, the streams started
10 ms apart at the highest thread priority and (S - 1) measured 10 ms sleeps
left out, but never more than the starts took.
So a Tarnwell figure below the floor shows what the programs cost beyond Wine's
own cost of the exchange; one above it is the floor's timing, not a faster Wine.

Where Tarnwell once stood above its floor (one-stream read 1.79 of it, the other
rows 1.07 to 1.25): the floor did less well than the programs in two places,
both inside the timed spans. It found each line's LF with the C library's
memchr, which under Wine goes byte by byte through the whole 1 MiB line (the
client's scan for reads, the server's for writes); the programs scan 16 bytes
at a time. And its client asked for exactly what was left of a data line, so
that the receive that took the line's end was filled to the byte, where the
client asks for a byte more and that receive comes back short; under Wine a
receive that gets all it asked for costs more. Measured on the 32-bit build,
3 runs each against the same floor_server.exe on a loaded machine, one-stream
read: floor_client 7.6 Gbit/s as it was, 11.8 with the programs' scan, 14.2
with the scan and the byte more; Tarnwell.exe 14.0 in the same runs. Message
pumping between packets, the highest thread priority, the byte more alone and a
50 us pause before the line's receive, each tried alone in the floor, moved its
median read from 7.6 to between 7.7 and 8.6, within the runs' spread (7.4 to 8.9), where
Tarnwell.exe read 12.2 in those runs.

Where the one-stream read stood above its floor (1.03 to 1.09 in eight of
nine bench runs on a quiet machine): not in the exchange itself. Traced with
strace, a read packet of the client and one of the floor make the same calls
inside the timed span, in the same order: a wineserver request, getsockopt, a
request, the whole 1 MiB line in one receive, a request. They differed in the
10 ms pause between packets. The floor slept through it; the client, after the
same sleep, updates its status window and repaints it (some 70 wineserver
requests and the X requests of the repaint) just before it sends its next
command. A packet that begins right after a core has slept its 10 ms takes
longer on this machine, a virtual machine whose idle cores halt at once (the
guest's haltpoll idle driver polls for 0 ns) and are woken through the host.
The times of single packets show it: a 1 MiB read takes 200 to 270 us at best
in both programs, but a quarter of the floor's packets took more than 700 to
780 us, a quarter of the client's more than 590 to 670. Measured in rounds
against one floor server, the programs taking turns, each figure the median of
the rounds' own ratios: floor_client.exe read at 0.91 to 0.98 of Tarnwell.exe
in seven series of 10 to 20 rounds; an experimental Tarnwell.exe without the
window updates between packets read at 0.98 of the real one (16 rounds); the
floor with its last 2 ms spent spinning read at 1.07 of the floor as it was
(24 rounds), with 200 harmless wineserver requests after its sleep at 1.07 and
1.08 (30 and 24 rounds), with 40 of them at 1.01 (30 rounds), and with the
whole pause spent spinning at 0.79 of Tarnwell.exe (12 rounds). So the floor's
pause now sleeps 8 ms and spins 2 ms, and its packets begin on a running core,
as the client's do; the pause is outside the timed spans. Against that floor
Tarnwell.exe read at 0.94 in two series of 14 and 16 rounds, each program
against its own server, and at 0.98, 0.98 and 1.09 in three of 14 rounds, both
against the floor's server (a series of 14 rounds strays from the next by
about 5 %); in the first four bench runs with it the one-stream read stood
at 0.94, 0.97, 1.04 and 0.90 of its floor. The one-stream write stands
lower against its floor: 0.91, 0.88, 0.79 and 0.94 in those runs (0.83 to
1.08 in the nine runs before the change, which hardly moved the floor's
writes). The gap lies with the client:
crossed, Tarnwell.exe wrote at 0.85 to 0.97 of floor_client.exe in six series
of 14 to 16 rounds, against either server, both before the change and after
it, with single runs spread from 5 to 10 Gbit/s. Leaving out the status
window's update between a write's command and its line (an experimental
build) changed nothing that the runs could show, and neither did the floor
writing 0.5 or 4 MiB of other memory in its pause, as a repaint might push the
client's line out of the cache (1.00 and 1.01 of the floor's writes). Its
cause was not found. One run of a program strays from
the next by up to 15 %, in both directions, and a 5-run median by about 5 %.

What the rows mean:
1. One stream: Tarnwell.exe against TWL_Server.exe, both under Wine, 100
   successive packets of 1 MiB. Write and read speed are the ones the client
   reports (its log row), against `iperf3 -c 127.0.0.1` (one stream, {iperf_s} s,
   the receiver's figure) and the floor, run between each pair of client runs.
2. 8 and 25 streams: a simultaneous test with one 100 MiB packet per stream (sent
   as 1 MiB data lines), the aggregate speed the client reports, against
   `iperf3 -P 8` and `-P 25` and the floor at 8 and 25 streams.
3. Accuracy: the client tests a counting peer instead of TWL_Server.exe. The peer
   is a Python program on 127.0.0.1 that speaks the same protocol, counts every
   byte of each data line and times it on its own clock, from sending the OK
   after which the client starts the line to the line's LF arriving. The
   ratio is the client's write speed over bytes/time on the peer's clock. The
   read direction has no honest server-side clock (a send finishes when the data
   is in the kernel's buffer, not when the client has it), so for reads only the
   byte count is checked. TWL_Server.exe itself counts no bytes. At full
   loopback speed a 1 MiB packet lasts a fraction of a millisecond, so the
   ratio of 1 MiB packets mostly shows how long each process takes to wake on
   the other's reply, and is shown without a target. The row of one 100 MiB
   packet (a simultaneous test of one stream, the packet sent as 1 MiB lines)
   compares two clocks of the whole write phase: the client's, and the peer's
   from the first OK it sends to the OK after the last line; there the wake-ups
   at the two ends are a small part of the packet's time. The paced rows measure the client's report itself: the test suite's
   fake peer (tests/peers/fake_peer.py, paced mode) takes and gives every data
   line at {paced} MiB/s and times each on its own clock (a write from the
   line's first byte to its OK, a read from its OK to the last piece sent),
   (50 successive packets of 1 MiB), so a packet lasts about 40 ms on both
   clocks; the ratio is the client's speed over the peer's bytes and time, for
   writes and for reads.
4. Folder test: the client's folder test (100 x 1 MiB, "bypass disk cache" on)
   to a tmpfs folder (/dev/shm) and to a disk folder (/var/tmp), against `dd` of
   the same size. With the bypass on, the client flushes the file after every
   1 MiB write, which `dd oflag=sync` matches; its read phase opens the files
   without buffering first, which under Wine does not drop the page cache, so the
   reads come from memory in both, and dd reads without `iflag=direct`.
5. Server capacity: a fresh TWL_Server.exe and {clients} Python clients (asyncio)
   that all connect first, at most 4 connects pending at a time (the row
   measures sessions, not the listen queue), and, once every one holds its session and its
   greeting, each run a small
   test: `<VERS>`, a 10,000-byte `<TEST>`, a 10,000-byte `<SEND>` and `<CLOS>`.
   Peak memory and threads are read from /proc of the Wine process of
   TWL_Server.exe (VmPeak, VmHWM, Threads). Wine reserves most of a 32-bit
   process's address space up front (the idle server and the client show about
   3.1 GiB of VmSize before any work), so VmPeak cannot be held against the
   1.5 GiB limit itself; the growth of VmPeak over the idle server's VmSize is.
   The limit belongs to the 32-bit server; a 64-bit build (measured where the
   machine cannot run 32-bit code) shows its growth without one.
6. Client cost: the peak memory of the Wine process of Tarnwell.exe in a 25-stream
   simultaneous test with 1 GB packets against the same with 100 MB packets.
   One run of each: a peak of memory, not a speed, and the 1 GB run alone moves
   50 GB.
7. Log viewer: bench/logviewer_bench.exe drives Tarnwell.exe's log viewer as a
   person would, on a log of 100,000 and of 1,000,000 rows of scheduled tests
   (about 210 bytes a row): Esc as soon as the first rows are shown, until the
   viewer is gone (at most 0.5 s); View Log File until every row is shown, a
   click on the IP Address header until it is sorted, Ctrl+A until every row
   is selected, Del until the list is empty (then Cancel); opened again, Del
   with every row but the first selected until one is left (then Cancel); and,
   opened a third time with one row deleted, Close until the viewer is gone
   with the log rewritten. Each at most 2 s at 100,000 rows and at most 10
   times its 100,000-row figure at 1,000,000 rows. The peak resident memory of
   the Wine process of Tarnwell.exe over the whole run is held to 2.5 times
   the log's size. While each runs, a thread of the benchmark asks the
   program's main window (the viewer's thread) again and again for an answer
   (WM_NULL); the longest wait of all runs is held to 2 s.
8. One fast client: a fresh TWL_Server.exe and one Python client that loops
   the write test with 64-byte packets for {fast_s} s ("<TEST>1", the line, each
   answered "OK"), so that every test is one line of the server's log; the row
   gives the tests it completed a second. Meanwhile a probe asks the server's
   window every 50 ms whether its thread answers (a sent WM_NULL); the row
   gives the slowest answer, held to {answer_ms} ms.
9. Windows: the same pass of a folder test (one {pass_bytes:,}-byte packet to a
   tmpfs folder) run by Tarnwell.exe with the status window (/D2) and without a
   window (/D3), the two taking turns, each timed from the program's start to
   its end; /D2 is held to at most {pass_margin} s more than /D3. Then
   bench/window_bench.exe opens the configuration dialog, the log viewer (on a
   log of its header row) and the network window from the main window, as a
   person does, each timed from the click until the window is shown, and
   closes each again.
10. Reconnecting clients: a fresh TWL_Server.exe and {reconnect_n} Python clients
    that loop connect, greeting, "<CLOS>" for {reconnect_s} s, as many scheduled
    computers or a monitoring probe of the port would; the row gives the
    sessions greeted a second, and the slowest answer of the window to the
    same probe as row 8, held to {answer_ms} ms.

"""


def write_results(table, runs):
    lines = [NOTE.format(date=time.strftime("%Y-%m-%d %H:%M"), runs=runs, machine=machine(), iperf_s=IPERF_SECONDS,
                         clients=LOAD_CLIENTS, paced=PACED_RATE // MIB,
                         fast_s=FAST_CLIENT_SECONDS, answer_ms=ANSWER_LIMIT_MS, pass_bytes=WINDOW_PASS_BYTES,
                         pass_margin=WINDOW_PASS_MARGIN_S, reconnect_n=RECONNECT_CLIENTS,
                         reconnect_s=RECONNECT_SECONDS)]
    lines.append("| row | Tarnwell | reference | ratio | floor | ratio to floor | target | |")
    lines.append("|---|---|---|---|---|---|---|---|")
    for r in table.rows:
        lines.append("| " + " | ".join(r) + " |")
    if table.spreads:
        lines.append("")
        lines.append("The runs behind the medians, in the order they ran (Gbit/s where the row names no unit):")
        lines.append("")
        lines.extend("- " + line for line in table.spreads)
    with open(RESULTS, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--rows", default="1,2,3,4,5,6,7,8,9,10")
    args = p.parse_args(sys.argv[4:])
    wanted = set(int(x) for x in args.rows.split(","))
    table = Table()
    started = time.time()
    if wanted & {1, 2}:
        iperf = Iperf()
        try:
            if 1 in wanted:
                row_one_stream(table, args.runs, iperf)
            if 2 in wanted:
                row_streams(table, args.runs, iperf)
        finally:
            iperf.stop()
    if 3 in wanted:
        row_accuracy(table, args.runs)
        row_paced_accuracy(table, args.runs)
    if 4 in wanted:
        row_folders(table, args.runs)
    if 5 in wanted:
        row_capacity(table, args.runs)
    if 6 in wanted:
        row_client_cost(table, 1)
    if 7 in wanted:
        row_log_viewer(table, args.runs)
    if 8 in wanted:
        row_fast_client(table, args.runs)
    if 9 in wanted:
        row_windows(table, args.runs)
    if 10 in wanted:
        row_reconnecting_clients(table, args.runs)
    write_results(table, args.runs)
    shape = "%-44s %-14s %-24s %-6s %-14s %-6s %-16s %s"
    print("\n" + shape % ("row", "Tarnwell", "reference", "ratio", "floor", "ratio", "target", ""))
    for r in table.rows:
        print(shape % r)
    print("\n%.0f s; written to %s" % (time.time() - started, RESULTS))


if __name__ == "__main__":
    main()
