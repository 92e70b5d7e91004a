#!/usr/bin/env python3
"""Runs a test program beside an nginx that the program starts and stops.

    web_peer.py PROGRAM [ARGS...]

The program asks on its standard output, with a line
    @web start 1 3     nginx on 127.0.0.1:80 and 127.0.0.3:80
    @web stop          nginx stopped
and reads one line back on its standard input: "ok" or "error ...". Every
other line of its output is passed on. Each address 127.0.0.N is served from
the folder N of the peer's web root, whose Windows path the program finds in
TW_WEB_ROOT (Wine's drive Z: is /); a missing file is answered 404 with the
root's 404.txt, and each address logs its requests to N/access.log there.

nginx runs with its own configuration, process-id and log files in that
root, in the test's network namespace, and is stopped by its own process id.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

START_WAIT = 20  # seconds for nginx to listen


class Nginx:
    def __init__(self, root):
        self.root = root
        self.proc = None

    def start(self, addresses):
        self.stop()
        for n in addresses:
            os.makedirs(os.path.join(self.root, n), exist_ok=True)
        servers = "".join(
            "    server {\n"
            "        listen 127.0.0.%s:80;\n"
            "        root %s;\n"
            "        access_log %s;\n"
            "        error_page 404 /404.txt;\n"
            "    }\n" % (n, os.path.join(self.root, n), os.path.join(self.root, n, "access.log"))
            for n in addresses)
        temp = os.path.join(self.root, "temp")
        conf = os.path.join(self.root, "nginx.conf")
        with open(conf, "w") as f:
            f.write("daemon off;\nworker_processes 1;\npid %s;\nerror_log %s;\n"
                    "events { worker_connections 64; }\n"
                    "http {\n"
                    "    client_body_temp_path %s; proxy_temp_path %s; fastcgi_temp_path %s;\n"
                    "    uwsgi_temp_path %s; scgi_temp_path %s;\n"
                    # Closes at once after each reply, without lingering for
                    # more of the request, as many hosts do: a request that
                    # sent more than it needs would be reset.
                    "    lingering_close off;\n"
                    "%s}\n" % (os.path.join(self.root, "nginx.pid"), os.path.join(self.root, "error.log"),
                               temp, temp, temp, temp, temp, servers))
        os.makedirs(temp, exist_ok=True)
        self.proc = subprocess.Popen(["nginx", "-p", self.root, "-c", conf, "-e", os.path.join(self.root, "error.log")],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + START_WAIT
        waiting = list(addresses)
        while waiting and time.time() < deadline and self.proc.poll() is None:
            try:
                socket.create_connection(("127.0.0.%s" % waiting[0], 80), 1).close()
                waiting.pop(0)
            except OSError:
                time.sleep(0.05)
        return not waiting and self.proc.poll() is None

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(START_WAIT)
        self.proc = None


def main():
    root = tempfile.mkdtemp(prefix="tw-web-")
    os.chmod(root, 0o755)  # nginx's workers read as nobody
    nginx = Nginx(root)
    env = dict(os.environ, TW_WEB_ROOT="Z:" + root.replace("/", "\\"))
    program = subprocess.Popen(sys.argv[1:], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
    try:
        for raw in program.stdout:
            line = raw.decode("latin-1").rstrip("\r\n")
            if not line.startswith("@web "):
                print(line, flush=True)
                continue
            words = line.split()[1:]
            if words[:1] == ["start"] and words[1:]:
                answer = "ok" if nginx.start(words[1:]) else "error nginx did not listen"
            elif words == ["stop"]:
                nginx.stop()
                answer = "ok"
            else:
                answer = "error unknown request " + line
            program.stdin.write((answer + "\n").encode())
            program.stdin.flush()
        return program.wait()
    finally:
        nginx.stop()
        if program.poll() is None:
            program.kill()
            program.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
