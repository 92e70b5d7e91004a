#!/usr/bin/env python3
"""The log viewer's writes of the real Tarnwell.exe where they cannot go
through, and its logs read back by a real spreadsheet.

    log_viewer_file_tests.py SOURCE_DIR BUILD_DIR

The failures are real: a log that does not exist, a log folder on a read-only
bind mount and a log on a small tmpfs that is full, each mounted in the test
sandbox's own mount namespace. The spreadsheet is headless LibreOffice Calc
with a profile folder of its own, which turns the logs into tab-separated
text. The windows are driven through the driver (twdrive).
"""
import contextlib
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE, BUILD = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(SOURCE, "tests"))
from test_files import LOG_HEADER, header_ids, kill_program, log_rows, program_folder  # noqa: E402

WINE_RUN = os.path.join(SOURCE, "tests", "harness", "wine-run")
TWDRIVE = os.path.join(BUILD, "bin", "twdrive.exe")
CLIENT_EXE = os.path.join(BUILD, "bin", "Tarnwell.exe")
# The driver needs no pinned Windows version: its Wine loader runs it directly.
LOADER = os.environ.get("WINELOADER") or "wine"
WAIT = int(os.environ.get("TW_LV_WAIT", "60"))
ROOT = tempfile.TemporaryDirectory(prefix="tw-logviewer-")

_IDS = {**header_ids(os.path.join(SOURCE, "client", "windows", "MainWindow.h")),
        **header_ids(os.path.join(SOURCE, "client", "tools", "LogViewer.h")),
        **header_ids(os.path.join(SOURCE, "client", "tools", "LogNoteEditor.h"))}
VIEW_LOG, TARGET, START, STATUS = (_IDS["IDC_MAIN_" + n] for n in ("VIEW_LOG", "TARGET", "START", "STATUS"))
LIST, CLEAR_LOG, CLOSE = (_IDS["IDC_VIEWLOG_" + n] for n in ("LIST", "CLEAR_LOG", "CLOSE"))
NOTE_OK = _IDS["IDC_EDITLOG_OK"]
MAIN_CLASS = "FORM_TARNWELL_MAINTWL_CLASS:"
VIEWER_CLASS = "FORM_TARNWELL_VIEWLOG_CLASS:"
EDITOR_CLASS = "FORM_TARNWELL_EDITLOG_CLASS:"
YES, NO, OK = "6", "7", "1"

SETTINGS = "[Default Settings]\r\nLogFile=0\r\n[Registration Information]\r\nVersion=3.5.0\r\n"


def line(*fields):
    return ",".join('"%s"' % f for f in fields) + "\r\n"


HEADER = line(*LOG_HEADER)
# Rows of every layout, as a log holds them; the note holds a quote and a comma, doubled as the writer does.
ROWS = [
    line("2024-05-17", "10:11:12", "ALPHA", "127.0.0.5", "00-11", "C:\\a", "1,048,576", "10", "", "1.5 ms", "94.2",
         "Mbps", "100.5", "Mbps", "0.8", "0.7", " (Average)", 'say ""hi"", ok'),
    line("2014-01-02", "03:04:05", "BRAVO", "127.0.0.6", "", "srv:4456", "524,288", "", "4", "2 ms", "5", "KBps", "6",
         "KBps", "(Maximum)", "b note"),
    line("2012-03-04", "05:06:07", "CHARLIE", "127.0.2.1", "AA", "D:\\x", "1000", "5", "", "12.5", "Kbps", "13.5",
         "Kbps", "(Minimum)", "c note"),
    line("2010-05-17 10:11:12", "DELTA", "127.0.0.8", "BB", "E:\\", "1000000 \xd7 10", "3.1 Mbps", "4.2 Mbps",
         "d note"),
]
FIXTURE = HEADER + "".join(ROWS)


def wine_path(path):
    return "Z:" + path.replace("/", "\\")


def drive_run(*args, timeout=WAIT + 30):
    r = subprocess.run([LOADER, TWDRIVE] + [str(a) for a in args], capture_output=True, timeout=timeout)
    return r.returncode, r.stdout.decode("latin-1").replace("\r", "").rstrip("\n"), r.stderr.decode("latin-1")


def drive(*args, timeout=WAIT + 30):
    return drive_run(*args, timeout=timeout)[:2]


def must(*args, timeout=WAIT + 30):
    started = time.time()
    rc, out, err = drive_run(*args, timeout=timeout)
    if rc != 0:
        # What was on the screen then: the window that went, or a box that came;
        # and what the driver, or Wine for it, printed.
        raise AssertionError("twdrive %s: exit %d after %.1f s, printing %r and %r; the windows shown: %r" % (
            " ".join(map(str, args)), rc, time.time() - started, out[-2000:], err[-2000:], drive("windows")[1]))
    return out


def wait_for(done, seconds=WAIT):
    deadline = time.time() + seconds
    while True:
        value = done()
        if value or time.time() > deadline:
            return value
        time.sleep(0.2)


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def write(path, text):
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))


class Program:
    """Tarnwell.exe in its folder, with its main window found."""

    def __init__(self, folder, *args):
        self.folder = folder
        self.log = os.path.join(folder, "TWL Log.csv")
        self.proc = subprocess.Popen([WINE_RUN, os.path.join(folder, "Tarnwell.exe")] + list(args), cwd=folder,
                                     env=dict(os.environ, TW_TIMEOUT=str(WAIT * 5)),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rc, self.main = drive("wait-window", MAIN_CLASS, WAIT * 1000)
        if rc != 0:
            ended = self.proc.poll()
            kill_program(self.proc)
            raise AssertionError("no main window came; the program %s; the windows shown: %r" % (
                "still ran" if ended is None else "ended with %d" % ended, drive("windows")[1]))
        self.viewer = None

    def open_viewer(self):
        must("click", self.main, VIEW_LOG)
        self.viewer = must("wait-window", VIEWER_CLASS, WAIT * 1000)

    def count(self):
        return int(must("count", self.viewer, LIST))

    def rows(self):
        # One message to the viewer for every cell: the full disk's thousand
        # rows of fifteen columns took more than 90 s on a loaded machine.
        out = must("items", self.viewer, LIST, timeout=WAIT * 5)
        return [r.split("\t") for r in out.split("\n")] if out else []

    def box(self, caption):
        """The box so captioned: its text (lines joined by LF) and its buttons' texts."""
        lines = must("msgbox", caption, WAIT * 1000).split("\n")
        buttons = []
        while len(lines) > 2 and lines[-1][:1].isdigit() and " " in lines[-1]:
            buttons.insert(0, lines.pop().split(" ", 1)[1])
        return "\n".join(lines[1:]), buttons

    def answer(self, caption, button):
        must("press-msgbox", caption, button, WAIT * 1000)

    def viewer_gone(self):
        return wait_for(lambda: drive("windows", VIEWER_CLASS)[1] == "")

    def end(self):
        drive("close", self.main)
        try:
            self.proc.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            kill_program(self.proc)


def mount(*args):
    subprocess.run(["mount"] + list(args), check=True)


def unmount(folder):
    if subprocess.run(["umount", folder], stderr=subprocess.DEVNULL).returncode != 0:
        subprocess.run(["umount", "-l", folder], check=True)


def new_folder(parent=None):
    folder = program_folder(CLIENT_EXE) if parent is None else parent
    if parent is not None:
        shutil.copy(CLIENT_EXE, folder)
    write(os.path.join(folder, "TWL_Settings.ini"), SETTINGS)
    return folder


WRITE_FAILED = ("There was a problem writing to the log file (%s).\n"
                "Please fix the issue or you will lose your changes.")


class FailureBoxes(unittest.TestCase):
    """Each case: a log that cannot be read or written, the box that tells so,
    and what is left of the log and the viewer."""

    def test_a_missing_log(self):
        folder = new_folder()
        program = Program(folder)
        try:
            must("click", program.main, VIEW_LOG)
            self.assertEqual(program.box("Error Opening File."),
                             ("There was a problem opening the log file (53 - File not found).", ["OK"]))
            program.answer("Error Opening File.", OK)
            program.viewer = must("wait-window", VIEWER_CLASS, WAIT * 1000)
            self.assertEqual(program.rows(), [])
            must("click", program.viewer, CLEAR_LOG)
            self.assertEqual(program.box("Clear Log File"),
                             ("Are you sure you wish to clear the log file?", ["Yes", "No", "Cancel"]))
            program.answer("Clear Log File", YES)
            if not wait_for(lambda: os.path.exists(program.log) and read(program.log) == HEADER):
                self.fail("the log is %r after Yes; the windows shown: %r" % (
                    read(program.log) if os.path.exists(program.log) else None, drive("windows")[1]))
            # Clear Log is done at once, and is no change to lose: Esc closes without asking.
            must("keys", program.viewer, "ESCAPE")
            self.assertTrue(program.viewer_gone())
            self.assertEqual(drive("windows", "#32770")[1], "")
            self.assertEqual(read(program.log), HEADER)
        finally:
            program.end()

    def test_a_log_that_cannot_be_written(self):
        """Close after a change, on a log folder mounted read-only and on a
        full disk: the box with the system's reason, the viewer open with its
        rows, the log as it was; Esc then asks before the changes are lost."""
        cases = [("read-only mount", self._read_only_folder, "70 - Permission denied"),
                 ("read-only file", self._read_only_file, "70 - Permission denied"),
                 ("full disk", self._full_disk_folder, "61 - Disk full")]
        for name, folder_of, error in cases:
            with self.subTest(name), folder_of() as (folder, text, fill):
                program = Program(folder)
                try:
                    fill()
                    self._delete_then_close_fails(program, text, error)
                    if error.startswith("70"):
                        must("click", program.viewer, CLEAR_LOG)
                        program.answer("Clear Log File", YES)
                        self.assertEqual(program.box("Error Opening Log File"),
                                         ("Unable to open log file.  Error = " + error, ["OK"]))
                        program.answer("Error Opening Log File", OK)
                        self.assertTrue(wait_for(lambda: drive("windows", "#32770")[1] == ""))
                        self.assertEqual(read(program.log), text)
                        self.assertEqual(program.count(), len(ROWS) - 1)
                    self._lose_the_changes(program, text)
                    if name == "read-only file":
                        self.assertEqual(os.stat(program.log).st_mode & 0o222, 0)  # still read-only
                finally:
                    program.end()

    @contextlib.contextmanager
    def _read_only_folder(self):
        folder = new_folder()
        write(os.path.join(folder, "TWL Log.csv"), FIXTURE)

        mounted = []

        def read_only():
            # Only now: the program has found its settings file writable.
            mount("--bind", folder, folder)
            mounted.append(folder)
            mount("-o", "remount,bind,ro", folder)
        try:
            yield folder, FIXTURE, read_only
        finally:
            for m in mounted:
                unmount(m)

    @contextlib.contextmanager
    def _read_only_file(self):
        folder = new_folder()
        log = os.path.join(folder, "TWL Log.csv")
        write(log, FIXTURE)

        def read_only():
            # Wine keeps the read-only attribute in the file's write permissions.
            os.chmod(log, 0o444)
        try:
            yield folder, FIXTURE, read_only
        finally:
            os.chmod(log, 0o644)

    @contextlib.contextmanager
    def _full_disk_folder(self):
        disk = tempfile.mkdtemp(dir=ROOT.name)
        mount("-t", "tmpfs", "-o", "size=4m", "tmpfs", disk)
        # Rows of the oldest layout, which grow when they are written back as 18 fields: even
        # written over itself, the log would not fit.
        text = FIXTURE + "".join(ROWS[3].replace("DELTA", "ROW%04d" % i) for i in range(1000))

        def fill():
            # Full but for a little room: the new file begins and cannot end.
            filler = os.path.join(disk, "filler")
            try:
                with open(filler, "wb", buffering=0) as f:
                    while True:
                        f.write(b"\0" * 65536)
            except OSError:
                pass
            os.truncate(filler, max(0, os.path.getsize(filler) - 4096))
        try:
            write(os.path.join(new_folder(disk), "TWL Log.csv"), text)
            yield disk, text, fill
        finally:
            unmount(disk)

    def _delete_then_close_fails(self, program, text, error):
        program.open_viewer()
        before = program.count()
        self.assertGreaterEqual(before, len(ROWS))
        must("select", program.viewer, LIST, 0)
        must("keys", program.viewer, "DELETE")
        self.assertTrue(wait_for(lambda: program.count() == before - 1))
        must("click", program.viewer, CLOSE)
        self.assertEqual(program.box("Error Writing File."), (WRITE_FAILED % error, ["OK"]))
        program.answer("Error Writing File.", OK)
        self.assertTrue(wait_for(lambda: drive("windows", "#32770")[1] == ""))
        self.assertEqual(program.count(), before - 1)
        self.assertEqual(read(program.log), text)
        self.assertEqual(glob.glob(os.path.join(program.folder, "*.tmp")), [])

    def _lose_the_changes(self, program, text):
        before = program.rows()
        must("keys", program.viewer, "ESCAPE")
        self.assertEqual(program.box("Cancel Log Edits"),
                         ("Are you sure you wish to lose your changes?", ["Yes", "No", "Cancel"]))
        program.answer("Cancel Log Edits", NO)
        self.assertTrue(wait_for(lambda: drive("windows", "#32770")[1] == ""))
        self.assertEqual(program.rows(), before)  # No keeps the viewer and its rows as they were
        must("keys", program.viewer, "ESCAPE")
        program.answer("Cancel Log Edits", YES)
        self.assertTrue(program.viewer_gone())
        self.assertEqual(read(program.log), text)


def spreadsheet_rows(paths):
    """The rows of each CSV file as LibreOffice Calc reads it (every column as
    text), through its tab-separated export."""
    work = tempfile.mkdtemp(dir=ROOT.name)
    columns = "/".join("%d/2" % c for c in range(1, 19))
    r = subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
                        "--norestore", "--convert-to", "txt:Text - txt - csv (StarCalc):9,0,76,1",
                        "--infilter=CSV:44,34,1,1," + columns, "--outdir", work] + paths,
                       capture_output=True, text=True, timeout=240, env=dict(os.environ, HOME=work))
    found = []
    for path in paths:
        out = os.path.join(work, os.path.splitext(os.path.basename(path))[0] + ".txt")
        if not os.path.exists(out):
            raise AssertionError("LibreOffice made nothing of %s: %s %s" % (path, r.stdout, r.stderr))
        with open(out, encoding="utf-8", newline="") as f:
            found.append([l.split("\t") for l in f.read().split("\n") if l])
    return found


def csv_rows(path):
    return [LOG_HEADER] + log_rows(path)


class Spreadsheet(unittest.TestCase):
    def test_folder_tests_and_the_rewrite_read_back_whole(self):
        folder = new_folder()
        plain = tempfile.mkdtemp(dir=ROOT.name)
        comma = tempfile.mkdtemp(dir=ROOT.name, prefix="with,comma")
        # No blank in the option list: the note reaches the program with its quotes.
        program = Program(folder, "/D1", "(%s,0,1000,1,0,0,0,1,0,1,,said\"hi\")" % wine_path(plain))
        try:
            log = program.log
            self.assertTrue(wait_for(lambda: os.path.exists(log) and len(log_rows(log)) == 1, WAIT * 2))
            must("wait-text", program.main, STATUS, "Finished", WAIT * 1000)
            must("set-text", program.main, TARGET, wine_path(comma))
            must("click", program.main, START)
            self.assertTrue(wait_for(lambda: len(log_rows(log)) == 2, WAIT * 2))
            must("wait-text", program.main, STATUS, "Finished", WAIT * 1000)
            tested = log_rows(log)
            # Wine writes each quote of an argument into the command line as \", and the
            # program takes its option list as the command line holds it.
            self.assertEqual(tested[0][17], 'said\\"hi\\"')
            self.assertEqual(tested[1][5], wine_path(comma))
            folder_log = os.path.join(ROOT.name, "folder tests.csv")
            shutil.copy(log, folder_log)

            # Older rows after them, then a note with a quote and a comma from the note editor.
            write(log, read(log) + HEADER + "".join(ROWS[1:]))
            program.open_viewer()
            self.assertEqual(len(program.rows()), 5)
            must("select", program.viewer, LIST, 1)
            must("keys", program.viewer, "ctrl+n")
            editor = must("wait-window", EDITOR_CLASS, WAIT * 1000)
            must("keys", editor, "shift+END")  # over the note the row had
            must("type", editor, 'a "b", c')
            must("click", editor, NOTE_OK)
            self.assertTrue(wait_for(lambda: program.rows()[1][14] == 'a "b", c'))
            must("click", program.viewer, CLOSE)
            self.assertTrue(program.viewer_gone())
            # The command line's settings are not written, the viewer's placement neither.
            self.assertNotIn("ViewLog", read(os.path.join(folder, "TWL_Settings.ini")))
        finally:
            program.end()

        rewritten = csv_rows(log)
        self.assertEqual(len(rewritten), 6)
        self.assertEqual(rewritten[2][17], 'a "b", c')
        for name, got, expected in zip(("folder tests", "rewrite"), spreadsheet_rows([folder_log, log]),
                                       (csv_rows(folder_log), rewritten)):
            with self.subTest(name):
                self.assertEqual([len(r) for r in got], [18] * len(expected))
                self.assertEqual(got, expected)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])
