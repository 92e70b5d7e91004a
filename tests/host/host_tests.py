#!/usr/bin/env python3
"""The host probe and the shape of the built programs.

    host_tests.py SOURCE_DIR BUILD_DIR PRODUCT_BIN_DIR

PRODUCT_BIN_DIR holds the 32-bit Tarnwell.exe and TWL_Server.exe, which are
the product on every host; BUILD_DIR is the build under test (the same one,
or a 64-bit build where this machine cannot run 32-bit code).
"""
import os
import struct
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE, BUILD, PRODUCT_BIN = sys.argv[1:4]
HOST_ARCH = os.path.join(SOURCE, "tests", "harness", "host-arch")
WINE32_LOADER = "/usr/lib/wine/wine"
WINE_LOADER = os.environ.get("WINELOADER") or "wine"
TWDRIVE = os.path.join(BUILD, "bin", "twdrive.exe")
SHARED_USER_DATA = 0x7FFE0000
ADDR_NO_RANDOMIZE = 0x0040000

I386, AMD64 = 0x014C, 0x8664
PE32, PE32_PLUS = 0x10B, 0x20B
SUBSYSTEM_WINDOWS_GUI = 2
LARGE_ADDRESS_AWARE = 0x0020


def bash(script, env=None):
    full = dict(os.environ)
    full.pop("TW_ARCH", None)
    full.update(env or {})
    return subprocess.run(["bash", "-c", '. "$0"; ' + script, HOST_ARCH],
                          capture_output=True, text=True, env=full)


def pe_header(path):
    """(machine, characteristics, optional-header magic, subsystem) of a PE file."""
    with open(path, "rb") as f:
        data = f.read(4096)
    if data[:2] != b"MZ":
        raise ValueError("%s: no MZ header" % path)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("%s: no PE signature" % path)
    machine, _, _, _, _, _, characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    subsystem = struct.unpack_from("<H", data, optional + 68)[0]
    return machine, characteristics, magic, subsystem


class Probe(unittest.TestCase):
    def test_decision_table(self):
        #       TW_ARCH  runs 32-bit  arch  reason starts with
        cases = [("",    "yes",       "32", "this machine runs 32-bit code"),
                 ("",    "no",        "64", "this machine cannot run 32-bit code"),
                 ("64",  "yes",       "64", "TW_ARCH=64 asks for it"),
                 ("64",  "no",        "64", "TW_ARCH=64 asks for it"),
                 ("32",  "yes",       "32", "TW_ARCH=32 asks for it"),
                 ("32",  "no",        "32", "TW_ARCH=32 asks for it, though this machine cannot")]
        for override, runs, arch, reason in cases:
            with self.subTest(override=override, runs=runs):
                r = bash('tw_arch_decide "%s" %s' % (override, runs))
                self.assertEqual(r.returncode, 0, r.stderr)
                got_arch, _, got_reason = r.stdout.strip().partition(" ")
                self.assertEqual(got_arch, arch)
                self.assertTrue(got_reason.startswith(reason), got_reason)

    def test_a_bad_override_is_refused(self):
        for bad in ("86", "x64", "32 "):
            with self.subTest(value=bad):
                r = bash('tw_arch_decide "%s" yes' % bad)
                self.assertEqual(r.returncode, 2)
                self.assertIn("TW_ARCH must be 32 or 64", r.stderr)
                r = bash("tw_arch_choose && echo chose=$TW_ARCH", {"TW_ARCH": bad})
                self.assertNotEqual(r.returncode, 0)

    def test_the_probe_agrees_with_the_32_bit_wine_loader(self):
        probe = bash("tw_arch_probe").returncode == 0
        if os.path.exists(WINE32_LOADER):
            try:
                loader = subprocess.run([WINE32_LOADER, "--version"], capture_output=True).returncode == 0
            except OSError:  # "Exec format error"
                loader = False
            self.assertEqual(probe, loader)
        chosen = bash("tw_arch_choose; echo $TW_ARCH").stdout.strip()
        self.assertEqual(chosen, "32" if probe else "64")
        for override in ("32", "64"):
            r = bash("tw_arch_choose; echo $TW_ARCH", {"TW_ARCH": override})
            self.assertEqual(r.stdout.strip(), override)

    def test_the_probe_leaves_nothing_behind(self):
        # A folder of its own: every script that starts meanwhile probes too.
        with tempfile.TemporaryDirectory(dir=SOURCE, prefix=".host-tests-") as folder:
            bash("tw_arch_probe", {"TW_ARCH_PROBE_DIR": folder})
            self.assertEqual(os.listdir(folder), [])


class Programs(unittest.TestCase):
    def test_the_product_is_32_bit_gui_and_only_the_server_large_address_aware(self):
        for exe, laa in (("Tarnwell.exe", False), ("TWL_Server.exe", True)):
            with self.subTest(exe=exe):
                machine, characteristics, magic, subsystem = pe_header(os.path.join(PRODUCT_BIN, exe))
                self.assertEqual(machine, I386)
                self.assertEqual(magic, PE32)
                self.assertEqual(subsystem, SUBSYSTEM_WINDOWS_GUI)
                self.assertEqual(bool(characteristics & LARGE_ADDRESS_AWARE), laa)

    def test_the_build_under_test_is_gui_of_its_own_width(self):
        arch = os.environ.get("TW_ARCH", "32")
        for exe in ("Tarnwell.exe", "TWL_Server.exe"):
            with self.subTest(exe=exe):
                machine, _, magic, subsystem = pe_header(os.path.join(BUILD, "bin", exe))
                self.assertEqual((machine, magic), (AMD64, PE32_PLUS) if arch == "64" else (I386, PE32))
                self.assertEqual(subsystem, SUBSYSTEM_WINDOWS_GUI)


class Sandbox(unittest.TestCase):
    def test_a_wine_process_keeps_its_heap_below_the_shared_user_data(self):
        # A driver that waits for a window that never comes, looked at while it waits.
        proc = subprocess.Popen([WINE_LOADER, TWDRIVE, "wait-window", "NO SUCH CLASS:", "60000"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            maps = ""
            deadline = time.time() + 60
            # The loader starts again once before Wine's own code is mapped.
            while "ntdll.so" not in maps and proc.poll() is None and time.time() < deadline:
                time.sleep(0.1)
                with open("/proc/%d/maps" % proc.pid) as f:
                    maps = f.read()
            with open("/proc/%d/personality" % proc.pid) as f:
                personality = int(f.read(), 16)
        finally:
            proc.kill()
            proc.wait()
        self.assertIn("ntdll.so", maps, "the driver ended before Wine was loaded")
        heap = [line.split()[0].split("-") for line in maps.splitlines() if line.endswith("[heap]")]
        self.assertTrue(heap, maps)
        start, end = int(heap[0][0], 16), int(heap[-1][1], 16)
        self.assertLessEqual(end, SHARED_USER_DATA, "heap %x-%x" % (start, end))
        if pe_header(TWDRIVE)[0] == AMD64:
            self.assertTrue(personality & ADDR_NO_RANDOMIZE, "personality %x" % personality)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
