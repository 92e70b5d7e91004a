"""Files for the Python tests: a program folder of its own for each run, the
client's log read back, header row first, the identifiers that a window's
header names, and the small helpers that the tests of the real programs share.

The tests add the tests folder to sys.path and import this module.
"""
import csv
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time

_ROOT = tempfile.TemporaryDirectory(prefix="tw-tests-")  # every program folder, removed at exit

# The header row that every client log begins with.
LOG_HEADER = ["Date", "Time", "Computer", "IP Address", "MAC Address", "Folder Or Server IP", "Packet Size",
              "# Packets", "# Streams", "RTT (TWL Server)", "Write Speed", "Units", "Read Speed", "Units",
              "Write Time", "Read Time", "Status", "Notes"]


def program_folder(exe):
    """A new folder with its own copy of the program, so that whatever the
    program writes beside itself stays there."""
    folder = tempfile.mkdtemp(dir=_ROOT.name)
    shutil.copy(exe, folder)
    return folder


def log_rows(path):
    """The rows of a client log below its header row, as CSV readers see them."""
    with open(path, encoding="latin-1", newline="") as f:
        rows = [r for r in csv.reader(f) if r]
    if rows[:1] != [LOG_HEADER]:
        raise AssertionError("%s does not begin with the log's header row: %r" % (path, rows[:1]))
    return rows[1:]


def wine_path(path):
    """The path as the programs see it under Wine."""
    return "Z:" + path.replace("/", "\\")


def free_port():
    """A port of 127.0.0.1 that nothing listens on just now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(done, seconds=90, step=0.2):
    """done()'s first true value, or its last value once the seconds have passed."""
    deadline = time.time() + seconds
    while True:
        value = done()
        if value or time.time() > deadline:
            return value
        time.sleep(step)


def header_ids(path):
    """The identifiers that a window's header gives its controls and commands,
    {"IDC_...": number}; IDOK and IDCANCEL stand for 1 and 2."""
    known = {"IDOK": 1, "IDCANCEL": 2}
    with open(path) as f:
        pairs = re.findall(r"\b(ID[CM]_\w+)\s*=\s*(\d+|IDOK|IDCANCEL)\b", f.read())
    return {name: int(value) if value.isdigit() else known[value] for name, value in pairs}


def kill_program(proc):
    """Ends a program started through wine-run, its Wine process too. wine-run
    becomes timeout, which leads a process group of its own with the program
    in it: killed alone, timeout would leave the program and its windows on
    the desktop for every later case of the run."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:  # timeout has not made its group yet
        proc.kill()
    proc.wait()


def exit_code(proc, seconds):
    """The program's exit code; None when it had to be killed after the seconds."""
    try:
        return proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        kill_program(proc)
        return None
