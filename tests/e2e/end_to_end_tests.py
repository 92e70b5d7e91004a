#!/usr/bin/env python3
"""Tarnwell.exe against the real TWL_Server.exe, both under Wine on 127.0.0.1.

    end_to_end_tests.py SOURCE_DIR BUILD_DIR
"""
import os
import shutil
import subprocess
import sys
import unittest

SOURCE, BUILD = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(SOURCE, "tests", "server"))
import server_tests as st  # noqa: E402  (the server fixture: a program folder, a free port, the window)
from test_files import log_rows, program_folder  # noqa: E402  (on the path through server_tests)

CLIENT_EXE = os.path.join(BUILD, "bin", "Tarnwell.exe")
CLIENT_WAIT = 240
RTT_BOUND_MS = 1000  # a loopback round trip, however loaded the machine


def number(text):
    return float(text.replace(",", ""))


class Client:
    """One Tarnwell.exe in a program folder of its own, run unattended."""

    def __init__(self):
        self.folder = program_folder(CLIENT_EXE)

    def run(self, option_list):
        r = subprocess.run([st.WINE_RUN, os.path.join(self.folder, "Tarnwell.exe"), "/D3", option_list],
                           env=dict(os.environ, TW_TIMEOUT=str(CLIENT_WAIT)), timeout=CLIENT_WAIT + 30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return r.returncode

    def rows(self):
        return log_rows(os.path.join(self.folder, "TWL Log.csv"))

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


class EndToEnd(unittest.TestCase):
    def test_successive_and_simultaneous_agree_with_the_server(self):
        server = st.Server(logging=1, table=1)
        client = Client()
        try:
            cases = [
                # target, test type, packet size, packets or streams, ..., units (1 Mbps), e-mail 0, log 1
                ("127.0.0.1:%d,0,1048576,5,0,0,0,1,0,1" % server.port, "5", ""),
                ("127.0.0.1:%d,1,1048576,8,0,0,0,4,0,1" % server.port, "", "8"),
                ("127.0.0.1:%d,0,3145728,2,0,0,0,0,0,1" % server.port, "2", ""),
            ]
            for option_list, packets, streams in cases:
                with self.subTest(option_list=option_list):
                    self.assertEqual(client.run(option_list), 0)
            server.settle()
            self.assertEqual(server.quit(), 0)
            rows = client.rows()
            self.assertEqual(len(rows), len(cases))
            if os.environ.get("TW_SHOW"):
                print(server.read("TWL Results Table.txt").decode("latin-1"), rows)
            table = server.read("TWL Results Table.txt")
            self.assertEqual(table[:len(st.TABLE_BLOCK)], st.TABLE_BLOCK)
            table_rows = table[len(st.TABLE_BLOCK):].decode("latin-1").split("\r\n")
            self.assertEqual(table_rows[len(cases):], [""], table_rows)
            for (option_list, packets, streams), row, table_row in zip(cases, rows, table_rows):
                with self.subTest(option_list=option_list):
                    self.assertEqual(len(row), 18)
                    self.assertEqual((row[7], row[8]), (packets, streams))
                    self.assertRegex(row[9], r"^[0-9.,]+ ms$")
                    self.assertGreater(number(row[9][:-3]), 0)
                    self.assertLess(number(row[9][:-3]), RTT_BOUND_MS)
                    self.assertTrue(row[16].startswith(" ("), row[16])
                    self.assertGreater(number(row[10]), 0)
                    # The server's table row carries the name and the speeds the
                    # client reported in its notes: write, then read.
                    self.assertEqual(table_row[28:], row[2].ljust(22) + "127.0.0.1".ljust(17)
                                     + (row[10] + " " + row[11])[:17].ljust(19) + (row[12] + " " + row[13])[:17])
        finally:
            server.kill()
            client.remove()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
