#!/usr/bin/env python3
"""A scripted test-protocol peer on 127.0.0.1 that records what the client sends.

    fake_peer.py --ready FILE --record FILE [--mode MODE] [--version 1.3]

It listens on a free loopback port, writes the port to the ready file, and
serves until --seconds runs out or it is sent SIGTERM; then it waits for the
connections still open to end, so that every line sent is recorded when it
exits. Every line a client sends goes to the record file as "conn<TAB>line";
a data line is recorded as "<DATA n>" with its length, CR LF included. The
span from each greeting to the first line after the "<VERS>" reply, which
holds the client's timed round trip, goes to the record file plus ".vers" as
"conn<TAB>start<TAB>end"; --vers-delay holds that reply back by so many
seconds, and --first-pause the reply to each connection's first data line.

Modes: normal; welcome (an old "Welcome!" greeting); nogreet (accepts and
stays silent); silent (greets, then never answers); err (answers data lines
with "ERROR"); closemid (closes half way through a data line it sends);
short (sends data lines one byte short); closegreet (accepts and closes at
once, no greeting); novers (answers "<VERS>" with a text that holds no number);
dribble (sends "OK" and half a data line in one piece, pauses, then the rest);
cutreply (answers the first "<TEST>" with "O" and shuts its sending side, then
only records);
paced (takes data lines at --rate bytes a second and gives them at --read-rate,
which is --rate unless given, and writes its own clock of each to the record
file plus ".clock" as "conn<TAB>write|read<TAB>bytes<TAB>start<TAB>end", in
seconds of its monotonic clock, and the arrival of every other line as
"conn<TAB>line<TAB>bytes<TAB>arrival<TAB>arrival").
"""
import argparse
import signal
import socket
import threading
import time

lock = threading.Lock()
stopping = threading.Event()


def record(path, conn, line):
    with lock:
        with open(path, "a", encoding="latin-1", newline="") as f:
            f.write(f"{conn}\t{line}\n")


def clock(args, conn, direction, size, start, end):
    with lock:
        with open(args.record + ".clock", "a") as f:
            f.write(f"{conn}\t{direction}\t{size}\t{start:.6f}\t{end:.6f}\n")


def vers_span(args, conn, start, end):
    with lock:
        with open(args.record + ".vers", "a") as f:
            f.write(f"{conn}\t{start:.6f}\t{end:.6f}\n")


def wait_until(moment):
    while True:
        left = moment - time.monotonic()
        if left <= 0:
            return
        time.sleep(left)


def send_paced(sock, payload, rate):
    """Sends in pieces, each no sooner than the rate allows; returns the start and the clock
    right before the last piece went, which the client cannot have had any sooner."""
    start, piece = time.monotonic(), 65536
    last = start
    for at in range(0, len(payload), piece):
        part = payload[at:at + piece]
        wait_until(start + (at + len(part)) / rate)
        last = time.monotonic()
        sock.sendall(part)
    return start, last


def serve(sock, conn, args):
    mode = args.mode
    try:
        if mode == "nogreet":
            stopping.wait(args.seconds)
            return
        if mode == "closegreet":
            return
        greeted = time.monotonic()
        vers_answered = False
        if mode == "welcome":
            sock.sendall(b"Welcome! to TWL Server\r\n")
        else:
            sock.sendall(f"Connected to TWL Server v{args.version}.  Your IP address is 127.0.0.1.\r\n".encode())
        buf = b""
        last_send = 1048576
        sending = True
        data_lines = 0
        while True:
            line_start = time.monotonic()  # when the first byte of this line was here
            while b"\n" not in buf:
                data = sock.recv(1 << 20)
                if not data:
                    return
                if not buf:
                    line_start = time.monotonic()
                buf += data
            line, buf = buf.split(b"\n", 1)
            if vers_answered:
                vers_span(args, conn, greeted, time.monotonic())
                vers_answered = False
            text = line.replace(b"\r", b"")
            if text and set(text) == {ord("!")}:
                record(args.record, conn, f"<DATA {len(line) + 1}>")
                data_lines += 1
                if data_lines == 1 and args.first_pause:
                    time.sleep(args.first_pause)
                if mode == "paced":
                    wait_until(line_start + (len(line) + 1) / args.rate)
                    taken = time.monotonic()  # before the "OK" that stops the client's clock
                    sock.sendall(b"OK\r\n")
                    clock(args, conn, "write", len(line) + 1, line_start, taken)
                elif mode != "silent" and sending:
                    sock.sendall(b"ERROR\r\n" if mode == "err" else b"OK\r\n")
                continue
            s = text.decode("latin-1")
            record(args.record, conn, s)
            if mode == "paced":
                clock(args, conn, "line", len(line) + 1, line_start, line_start)
            if mode == "silent" or not sending:
                continue
            tag = s[:6].upper()
            if tag == "<VERS>":
                time.sleep(args.vers_delay)
                sock.sendall(b"TWL Server\r\n" if mode == "novers" else args.version.encode() + b"\r\n")
                vers_answered = True
            elif tag == "<TEST>" and mode == "cutreply":
                sock.sendall(b"O")
                sock.shutdown(socket.SHUT_WR)
                sending = False
            elif tag in ("<BURS>", "<NOTE>", "<MISC>", "<TEST>"):
                sock.sendall(b"OK\r\n")
            elif tag == "<SEND>":
                digits = "".join(c for c in s[6:].strip() if c.isdigit())
                last_send = int(digits) if digits else last_send
                payload = b"!" * max(last_send - 2, 0) + b"\r\n"
                if mode == "short":
                    payload = payload[1:]
                if mode == "dribble":
                    sock.sendall(b"OK\r\n" + payload[: len(payload) // 2])
                    time.sleep(0.2)
                    sock.sendall(payload[len(payload) // 2:])
                    continue
                sock.sendall(b"OK\r\n")
                if mode == "paced":
                    clock(args, conn, "read", len(payload), *send_paced(sock, payload, args.read_rate or args.rate))
                    continue
                if mode == "closemid":
                    sock.sendall(payload[: len(payload) // 2])
                    return
                sock.sendall(payload)
            elif tag == "<CLOS>":
                return
    except OSError:
        pass
    finally:
        sock.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--ready", required=True)
    p.add_argument("--record", required=True)
    p.add_argument("--mode", default="normal")
    p.add_argument("--version", default="1.3")
    p.add_argument("--seconds", type=float, default=300)
    p.add_argument("--rate", type=float, default=8 * 1048576)
    p.add_argument("--read-rate", type=float)
    p.add_argument("--vers-delay", type=float, default=0, help="seconds before the <VERS> reply")
    p.add_argument("--first-pause", type=float, default=0,
                   help="seconds before the reply to a connection's first data line")
    args = p.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: stopping.set())
    for path in (args.record, args.record + ".clock", args.record + ".vers"):
        open(path, "w").close()
    lst = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    lst.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    lst.bind(("127.0.0.1", 0))
    lst.listen(64)
    lst.settimeout(0.5)
    with open(args.ready, "w") as f:
        f.write(str(lst.getsockname()[1]))
    deadline = time.time() + args.seconds
    conn = 0
    sessions = []
    while time.time() < deadline and not stopping.is_set():
        try:
            s, _ = lst.accept()
        except socket.timeout:
            continue
        conn += 1
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        sessions.append(threading.Thread(target=serve, args=(s, conn, args), daemon=True))
        sessions[-1].start()
    lst.close()
    # A client that has gone has closed its connections, so their sessions end
    # at once; the bound only keeps a stuck one from holding the exit.
    stopping.set()
    end = time.monotonic() + 30
    for t in sessions:
        t.join(max(0.0, end - time.monotonic()))


if __name__ == "__main__":
    main()
