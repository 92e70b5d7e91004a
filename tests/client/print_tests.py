#!/usr/bin/env python3
"""Print of the real Tarnwell.exe on a real printer path.

    print_tests.py SOURCE_DIR BUILD_DIR

The test starts its own cupsd in the test's network namespace, with its own
configuration folder, listening on a local socket only, with one cups-pdf
printer, and points Wine at it through CUPS_SERVER. Tarnwell opens a results
file of known values through its Open dialog, then prints through the system's
print dialog; the PDF that cups-pdf writes is read back with pdftotext and
turned into PNG pages (kept in BUILD_DIR/test-output/print). Without a cupsd,
Print shows the system's own box, and the program goes on.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE, BUILD = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(SOURCE, "tests"))
from test_files import exit_code, wait_for, wine_path  # noqa: E402
WINE_RUN = os.path.join(SOURCE, "tests", "harness", "wine-run")
CLIENT_EXE = os.path.join(BUILD, "bin", "Tarnwell.exe")
TWDRIVE = os.path.join(BUILD, "bin", "twdrive.exe")
OUTPUT = os.path.join(BUILD, "test-output", "print")
CUPS_PDF_CONF = "/etc/cups/cups-pdf.conf"
PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
PRINTER = "TarnwellPDF"
MAIN_CLASS = "FORM_TARNWELL_MAINTWL_CLASS:"
TOOLBAR, TB_OPEN, TB_PRINT = 5100, 5101, 5103
START, COMPUTER_FIELD = 1, 1033
# The print dialog's controls: "Print to file", the "Pages" and "Selection" ranges, OK.
PRINT_TO_FILE, RANGE_PAGES, RANGE_SELECTION = 1040, 1058, 1057
WAIT = 60
ROOT = tempfile.TemporaryDirectory(prefix="tw-print-")

RESULTS_FILE = (
    '"Computer Name:","PRINT-TEST"\r\n'
    '"IP Address:","127.0.0.1"\r\n'
    '"MAC Address:","00-1A-2B-3C-4D-5E"\r\n'
    '"Packet Size (Bytes):","1,048,576"\r\n'
    '"Streams:","2"\r\n'
    '"Folder or Server IP:","Z:\\tmp\\print target"\r\n'
    '"","Writing (Upload)","Reading (Download)"\r\n'
    '"Time / Stream:",".0040185",".0012"\r\n'
    '"Time to complete:",".008037",".0024"\r\n'
    '"Bytes per second:","260,932,716","873,813,333"\r\n'
    '"Bits per second:","2,087,461,728","6,990,506,664"\r\n'
    '"Mbps (Default)","1,990.7480","6,666.6666"\r\n'
    '"Throughput:","Maximum"\r\n'
    '"Status:","Finished"\r\n'
    '"Date:","2026-12-15 16:36:36"\r\n')


def speed(bits):
    """Mbps in binary units as the window shows them: 7 decimals, cut to 11 characters."""
    return f"{bits / 1048576:,.7f}"[:11]


WRITE_SPEED, READ_SPEED = speed(2087461728), speed(6990506664)

# The report's lines in order, as pdftotext -layout shows them; the groups
# are the write and read values, which must each start in one column.
REPORT = [
    (r"Tarnwell Results \(2026-12-15 16:36:36\)", False),
    (r"Computer Name: +PRINT-TEST", False),
    (r"IP Address +: +127\.0\.0\.1", False),
    (r"MAC Address +: +00-1A-2B-3C-4D-5E", False),
    (r"Packet Size +: +1,048,576 +Streams: +2", False),
    (r"Folder +: +Z:\\tmp\\print target", False),
    (r"Status +: +Finished", False),
    (r"(------Writing------) +(------Reading------)", True),
    (r"Time / Packet +: +(\.0040185) +(\.0012)", True),
    (r"Time to complete +: +(\.008037) +(\.0024)", True),
    (r"Bytes per second +: +(260,932,716) +(873,813,333)", True),
    (r"Bits per second +: +(2,087,461,728) +(6,990,506,664)", True),
    (r"(-------------------) +(-------------------)", True),
    (r"Mbps \(Maximum\): +(" + re.escape(WRITE_SPEED) + r") +(" + re.escape(READ_SPEED) + r")", True),
]
ADVICE = [
    r"-{90}",
    r"What Do my results mean\?",
    r"network folder:",
    r"100 Mbps +50-70 Mbps",
    r"1000 Mbps \(gigabit\) +400-600 Mbps",
    r"802\.11b \(11 Mbps wireless\) +2-4 Mbps",
    r"802\.11g \(54 Mbps wireless\) +20-30 Mbps",
    r"TWL Server:",
    r"100 Mbps +60-80 Mbps",
    r"1000 Mbps \(gigabit\) +600-800 Mbps",
    r"802\.11b \(11 Mbps wireless\) +3-6 Mbps",
    r"802\.11g \(54 Mbps wireless\) +30-50 Mbps",
]


def run(args, env=None, timeout=WAIT):
    r = subprocess.run([str(a) for a in args], capture_output=True, text=True, timeout=timeout, env=env)
    return r.returncode, r.stdout.strip()


def drive(*args):
    return run([WINE_RUN, TWDRIVE] + list(args), timeout=WAIT + 30)


class Cupsd:
    """A cupsd of this test alone: its own folders, one local socket, one cups-pdf printer."""

    def __init__(self, base):
        self.base = base
        self.socket = os.path.join(base, "cups.sock")
        self.pdf = os.path.join(base, "pdf")
        folders = {name: os.path.join(base, name) for name in ("etc", "spool", "cache", "run", "tmp", "log", "pdf",
                                                                 "pdfspool")}
        for folder in folders.values():
            os.makedirs(folder)
        # The daemon's filters run as another user; they must reach these folders.
        for folder in (os.path.dirname(base), base):
            os.chmod(folder, 0o755)
        with open(os.path.join(base, "etc", "cupsd.conf"), "w") as f:
            f.write(f"Listen {self.socket}\nBrowsing No\nBrowseLocalProtocols none\nWebInterface No\n"
                    "DefaultAuthType None\nLogLevel info\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
        with open(os.path.join(base, "etc", "cups-files.conf"), "w") as f:
            f.write(f"ServerRoot {folders['etc']}\nRequestRoot {folders['spool']}\nCacheDir {folders['cache']}\n"
                    f"StateDir {folders['run']}\nTempDir {folders['tmp']}\nPrintcap {folders['run']}/printcap\n"
                    f"ErrorLog {folders['log']}/error_log\nAccessLog {folders['log']}/access_log\n"
                    f"PageLog {folders['log']}/page_log\nSystemGroup root\n")
        # cups-pdf reads its settings from one fixed place: only this cupsd
        # and its backends see this file there, through a mount of their own.
        conf = os.path.join(base, "cups-pdf.conf")
        with open(conf, "w") as f:
            f.write(f"Out {folders['pdf']}\nAnonDirName {folders['pdf']}\nSpool {folders['pdfspool']}\n"
                    f"Log {folders['log']}\nUserPrefix\n")
        self.log = open(os.path.join(base, "log", "stdout"), "w")
        self.proc = subprocess.Popen(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c",
             f'mount --bind "$1" {CUPS_PDF_CONF} && exec cupsd -f -c "$2" -s "$3"', "cupsd", conf,
             os.path.join(folders["etc"], "cupsd.conf"), os.path.join(folders["etc"], "cups-files.conf")],
            stdout=self.log, stderr=subprocess.STDOUT)
        self.env = dict(os.environ, CUPS_SERVER=self.socket)
        if not wait_for(lambda: os.path.exists(self.socket) or self.proc.poll() is not None, 20):
            raise RuntimeError("cupsd did not start")
        if self.proc.poll() is not None:
            raise RuntimeError("cupsd ended at once: " + self.read_log())
        for args in (["lpadmin", "-p", PRINTER, "-E", "-v", "cups-pdf:/", "-P", PPD], ["lpadmin", "-d", PRINTER]):
            rc, out = run(args, env=self.env)
            if rc != 0:
                raise RuntimeError(f"{args}: {out} {self.read_log()}")

    def read_log(self):
        path = os.path.join(self.base, "log", "error_log")
        if not os.path.exists(path):
            return ""
        with open(path) as f:
            return f.read()[-3000:]

    def jobs_pending(self):
        return run(["lpstat", "-o"], env=self.env)[1] != ""

    def stop(self):
        self.proc.terminate()  # by its own process id: unshare and sh became cupsd
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


class Client:
    """Tarnwell.exe in a folder of its own, with the given settings, under the given environment."""

    def __init__(self, settings, env):
        self.dir = tempfile.mkdtemp(dir=ROOT.name)
        shutil.copy(CLIENT_EXE, self.dir)
        with open(os.path.join(self.dir, "TWL_Settings.ini"), "w", newline="") as f:
            f.write(settings)
        self.results = os.path.join(self.dir, "known results.csv")
        with open(self.results, "w", newline="", encoding="latin-1") as f:
            f.write(RESULTS_FILE)
        env = dict(env, TW_TIMEOUT=str(WAIT * 4))
        self.proc = subprocess.Popen([WINE_RUN, os.path.join(self.dir, "Tarnwell.exe")], cwd=self.dir, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rc, self.main = drive("wait-window", MAIN_CLASS, WAIT * 1000)
        if rc != 0:
            raise RuntimeError("the main window did not come")

    def open_known_results(self):
        """The step that failed, or "" once the main window shows the results file."""
        if drive("toolbar-click", self.main, TOOLBAR, TB_OPEN)[0] != 0:
            return "the Open button could not be clicked"
        if drive("file-dialog", "Open File", wine_path(self.results), WAIT * 1000)[0] != 0:
            return "no Open File dialog took the file's name: " + drive("windows")[1].strip()
        if drive("wait-text", self.main, COMPUTER_FIELD, "PRINT-TEST", WAIT * 1000)[0] != 0:
            return "the results file was not shown: " + drive("windows")[1].strip()
        return ""

    def close(self):
        drive("close", self.main)
        return exit_code(self.proc, WAIT)


def settings(printer_tips):
    return ("[Default Settings]\r\nPrinterTips=" + str(printer_tips) + "\r\nBinaryDisplay=1\r\nDisplaySpeed=1\r\n"
            "LogFile=0\r\n[Registration Information]\r\nVersion=3.5.0\r\n")


def words(pdf):
    """(text, xMin, height) of every word on the first page, in reading order."""
    out = run(["pdftotext", "-bbox", "-f", "1", "-l", "1", pdf, "-"])[1]
    found = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>', out):
        found.append((m.group(4), float(m.group(1)), float(m.group(3)) - float(m.group(2))))
    return found


class PrintOnAPdfPrinter(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("cupsd", "lpadmin", "pdftotext", "pdftoppm", "pdfinfo", "convert"):
            if not shutil.which(tool):
                raise RuntimeError(f"{tool} is missing: run scripts/setup")
        cls.cups = Cupsd(os.path.join(ROOT.name, "cups"))
        shutil.rmtree(OUTPUT, ignore_errors=True)
        os.makedirs(OUTPUT)

    @classmethod
    def tearDownClass(cls):
        cls.cups.stop()

    def print_report(self, printer_tips):
        """Prints the known results; the PDF's path."""
        before = set(glob.glob(os.path.join(self.cups.pdf, "*.pdf")))
        client = Client(settings(printer_tips), self.cups.env)
        try:
            self.assertEqual(client.open_known_results(), "")
            self.assertEqual(drive("toolbar-click", client.main, TOOLBAR, TB_PRINT)[0], 0)
            rc, dialog = drive("wait-caption", "Print", WAIT * 1000)
            self.assertEqual(rc, 0, "no print dialog")
            # No print to file, no page range, no selection.
            self.assertTrue(drive("state", dialog, PRINT_TO_FILE)[1].endswith("hidden"))
            for control in (RANGE_PAGES, RANGE_SELECTION):
                self.assertTrue(drive("state", dialog, control)[1].startswith("disabled"), control)
            self.assertEqual(drive("press-msgbox", "Print", "1")[0], 0)
            pdfs = wait_for(lambda: set(glob.glob(os.path.join(self.cups.pdf, "*.pdf"))) - before)
            self.assertTrue(pdfs, "no PDF came: " + self.cups.read_log())
            self.assertTrue(wait_for(lambda: not self.cups.jobs_pending()), "the job did not end")
            # Start has the focus when the command ends.
            self.assertTrue(wait_for(lambda: re.match(rf"0x[0-9a-f]+ {START} Button ",
                                                       drive("focus", client.main)[1])), drive("focus", client.main))
        finally:
            self.assertEqual(client.close(), 0)
        self.assertEqual(len(pdfs), 1)
        return pdfs.pop()

    def check_pages(self, pdf, name):
        info = run(["pdfinfo", pdf])[1]
        pages = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
        prefix = os.path.join(OUTPUT, name)
        self.assertEqual(run(["pdftoppm", "-r", "60", "-png", pdf, prefix])[0], 0)
        images = sorted(glob.glob(prefix + "*.png"))
        self.assertEqual(len(images), pages)
        for page, image in enumerate(images, 1):
            self.assertTrue(run(["pdftotext", "-f", page, "-l", page, pdf, "-"])[1], f"page {page} has no text")
            mean = float(run(["convert", image, "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"])[1])
            self.assertLess(mean, 0.995, f"{image} is blank")
        return pages

    def check_report(self, text):
        """The report's lines in order, every write and every read value starting in one column; the rest."""
        lines = [line for line in text.splitlines() if line.strip()]
        at, columns = 0, []
        for pattern, has_columns in REPORT:
            while at < len(lines) and not re.search(pattern, lines[at]):
                at += 1
            self.assertLess(at, len(lines), f"missing, or out of order: {pattern}\n{text}")
            m = re.search(pattern, lines[at])
            if has_columns:
                columns.append((m.start(1), m.start(2)))
            at += 1
        self.assertEqual(len(set(c[0] for c in columns)), 1, f"write values not in one column: {columns}\n{text}")
        self.assertEqual(len(set(c[1] for c in columns)), 1, f"read values not in one column: {columns}\n{text}")
        return lines[at:]

    def check_heights(self, pdf, advice):
        found = words(pdf)
        heading = next((i for i, w in enumerate(found) if w[0] == "What"), len(found))
        results = [w[2] for w in found[:heading] if re.match(r"[A-Za-z]", w[0])]
        self.assertGreater(len(results), 20)
        for height in results:
            # A font sized for the screen instead of the printer would be a third of this.
            self.assertTrue(11 <= height <= 13.5, f"results word height {height}")
        rest = [w[2] for w in found[heading:]]
        self.assertEqual(bool(rest), advice)
        for height in rest:
            self.assertTrue(9 <= height <= 11.2, f"advice word height {height}")
        # Read values start at one x, the write values at another.
        starts = {w[0]: w[1] for w in found}
        reads = [starts[v] for v in (".0012", ".0024", "873,813,333", "6,990,506,664", READ_SPEED)]
        writes = [starts[v] for v in (".0040185", ".008037", "260,932,716", "2,087,461,728", WRITE_SPEED)]
        self.assertLess(max(reads) - min(reads), 1.0, reads)
        self.assertLess(max(writes) - min(writes), 1.0, writes)

    def test_results_only_without_printer_tips(self):
        pdf = self.print_report(0)
        self.assertEqual(self.check_pages(pdf, "tips0"), 1)
        text = run(["pdftotext", "-layout", pdf, "-"])[1]
        after = self.check_report(text)
        self.assertEqual(after, [], "lines after the results")
        self.assertNotIn("What Do my results mean?", text)
        self.check_heights(pdf, advice=False)
        fonts = run(["pdffonts", pdf])[1]
        self.assertRegex(fonts, r"Bold")
        self.assertTrue([line for line in fonts.splitlines()[2:] if "Bold" not in line], fonts)

    def test_advice_follows_with_printer_tips(self):
        pdf = self.print_report(1)
        self.assertEqual(self.check_pages(pdf, "tips1"), 1)
        text = run(["pdftotext", "-layout", pdf, "-"])[1]
        rest = self.check_report(text)
        at = 0
        for pattern in ADVICE:
            while at < len(rest) and not re.search(pattern, rest[at]):
                at += 1
            self.assertLess(at, len(rest), f"advice missing, or out of order: {pattern}\n{text}")
            at += 1
        self.check_heights(pdf, advice=True)


    def test_a_refused_job_is_said_so(self):
        """A queue that rejects jobs: the box says the results were not printed, and the command ends."""
        self.assertEqual(run(["cupsreject", "-r", "closed for the test", PRINTER], env=self.cups.env)[0], 0)
        before = set(glob.glob(os.path.join(self.cups.pdf, "*.pdf")))
        client = Client(settings(0), self.cups.env)
        try:
            self.assertEqual(client.open_known_results(), "")
            self.assertEqual(drive("toolbar-click", client.main, TOOLBAR, TB_PRINT)[0], 0)
            rc, dialog = drive("wait-caption", "Print", WAIT * 1000)
            self.assertEqual(rc, 0, "no print dialog")
            self.assertEqual(drive("press-msgbox", "Print", "1")[0], 0)
            rc, box = drive("msgbox", "Print Error", WAIT * 1000)
            self.assertEqual(rc, 0, "no box said the results were not printed")
            self.assertRegex(box.splitlines()[1], r"^The results were not printed\. \(\d+\) \S")
            self.assertEqual(drive("press-msgbox", "Print Error", "1")[0], 0)
            self.assertEqual(client.open_known_results(), "")
        finally:
            run(["cupsaccept", PRINTER], env=self.cups.env)
            self.assertEqual(client.close(), 0)
        self.assertEqual(set(glob.glob(os.path.join(self.cups.pdf, "*.pdf"))) - before, set())


class PrintWithoutAPrinter(unittest.TestCase):
    def test_the_systems_box_then_the_program_goes_on(self):
        # No cupsd runs for this test: the socket named here does not exist.
        env = dict(os.environ, CUPS_SERVER=os.path.join(ROOT.name, "no-cupsd.sock"))
        client = Client(settings(1), env)
        try:
            self.assertEqual(drive("toolbar-click", client.main, TOOLBAR, TB_PRINT)[0], 0)
            rc, box = drive("msgbox", "Print", WAIT * 1000)
            self.assertEqual(rc, 0, "no box")
            self.assertIn("install a printer", box)
            self.assertEqual(drive("press-msgbox", "Print", "1")[0], 0)
            self.assertTrue(wait_for(lambda: drive("msgbox", "Print", 0)[0] != 0), "the box stayed")
            # The command has ended: the window answers and its other commands work.
            self.assertEqual(client.open_known_results(), "")
        finally:
            self.assertEqual(client.close(), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
