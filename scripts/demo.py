#!/usr/bin/env python3
"""The demo run behind scripts/demo (inside the sandbox).

    demo.py SOURCE_DIR BUILD_DIR OUT_DIR
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SOURCE, BUILD, OUT = sys.argv[1:4]
WINE_RUN = os.path.join(SOURCE, "tests", "harness", "wine-run")
TWDRIVE = os.path.join(BUILD, "bin", "twdrive.exe")
STATUS = 1024


def drive(*args):
    r = subprocess.run([WINE_RUN, TWDRIVE] + [str(a) for a in args], capture_output=True, text=True, timeout=180)
    return r.returncode, r.stdout.strip()


def screenshot(name):
    path = os.path.join(OUT, name)
    subprocess.run(["import", "-window", "root", path], check=True)
    print("screenshot:", path)


def program_folder(exe):
    folder = tempfile.mkdtemp(prefix="tw_demo_")
    shutil.copy(os.path.join(BUILD, "bin", exe), folder)
    return folder


def start(folder, exe, *args):
    return subprocess.Popen([WINE_RUN, os.path.join(folder, exe)] + list(args), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)


def log_rows(folder):
    try:
        with open(os.path.join(folder, "TWL Log.csv"), "rb") as f:
            return f.read().decode("latin-1").rstrip("\r\n").split("\r\n")
    except OSError:
        return []


def client_run(folder, option_list):
    """One /D1 run: the main window shows the results and stays open; returns its log row."""
    rows = len(log_rows(folder))
    proc = start(folder, "Tarnwell.exe", "/D1", option_list)
    rc, window = drive("wait-window", "FORM_TARNWELL_MAINTWL_CLASS:", 90000)
    if rc != 0:
        sys.exit("the client window did not appear")
    drive("wait-text", window, STATUS, "Finished", 180000)
    deadline = time.time() + 60
    while len(log_rows(folder)) <= max(rows, 1) and time.time() < deadline:
        time.sleep(0.2)
    return proc, window, log_rows(folder)[-1]


def last_line(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1").rstrip("\r\n").split("\r\n")[-1]


def main():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    server_dir = program_folder("TWL_Server.exe")
    with open(os.path.join(server_dir, "TWLS_Settings.ini"), "w", newline="") as f:
        f.write("[Settings]\r\nPort=%d\r\nLogging=1\r\nTable=1\r\n" % port)
    server = start(server_dir, "TWL_Server.exe")
    rc, server_window = drive("wait-window", "FORM_TWL_SERVER_MAINTWLS_CLASS:", 90000)
    if rc != 0:
        sys.exit("the server window did not appear")
    print("TWL_Server listening on 127.0.0.1:%d" % port)

    client_dir = program_folder("Tarnwell.exe")
    target_dir = tempfile.mkdtemp(prefix="tw_demo_target_")
    folder_target = "Z:" + target_dir.replace("/", "\\")
    proc, window, row = client_run(client_dir, "%s,0,1048576,10,0,0,0,1,0,1" % folder_target)
    print("folder test, log row:\n  " + row)
    screenshot("client-folder-test.png")
    drive("close", window)
    proc.wait(60)

    proc, window, row = client_run(client_dir, "127.0.0.1:%d,0,1048576,10,0,0,0,1,0,1" % port)
    print("server test, log row:\n  " + row)
    screenshot("client-server-test.png")
    drive("close", window)
    proc.wait(60)
    time.sleep(1)
    screenshot("server.png")
    drive("click", server_window, 1008)  # Quit Server
    server.wait(60)
    print("server results table row:\n  " + last_line(os.path.join(server_dir, "TWL Results Table.txt")))
    for d in (server_dir, client_dir, target_dir):
        shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    main()
