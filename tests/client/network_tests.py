#!/usr/bin/env python3
"""The network scan, ping and device notes of the real Tarnwell.exe on a
fixture network of its own.

    network_tests.py SOURCE_DIR BUILD_DIR

The scan probes the 254 addresses of the computer's /24 network and the ping
sends ICMP echoes, so neither may run where a real network could be reached.
This script builds the network they run on, all inside namespaces of its own:

- the client's network namespace (this script re-runs itself in a new one,
  with a mount namespace of its own for its hosts file), holding loopback and
  one bridge with 198.51.100.10/24, a documentation range;
- one namespace per fake host, each joined to the bridge by a veth pair, with
  its own address and MAC address; one of them ignores echo requests and
  answers address requests late, through this script's --answer-late;
- a hundred neighbour rows outside that network that stay for the whole
  run (see SPARE_ROWS);
- its own Xvfb and its own Wine prefix (kept in BUILD_DIR), whose wineserver
  is started here, so that the prefix's device process, which sends the
  echoes and reads the neighbour table, lives in the client's namespace. The
  script checks that it does, and stops otherwise.

Nothing links these namespaces to any other, so no datagram, ARP request or
echo can leave them. The namespaces go away with the processes that hold
them: every process started here is stopped by its id at the end, and is
also ended by the kernel when this script dies (PR_SET_PDEATHSIG).

The checks themselves are GoogleTest cases in client_network_gui_tests.exe
(network_gui_tests.cpp), run twice: once on the fixture network, and once
more after every other address of the network has a static neighbour entry,
so that every host thread of a scan answers at once.
"""
import ctypes
import fcntl
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

SOURCE, BUILD = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
NETWORK = "198.51.100"
CLIENT = (10, "02:00:00:00:0c:10", "scan-client.test")
# Fake hosts: host number, MAC address, name in the hosts file ("" for none), answers echo requests.
# The MAC addresses hold letters, and their order is not the hosts' order.
HOSTS = [
    (20, "02:00:00:00:fa:20", "fake-nas.test", True),
    (21, "02:00:00:00:0b:21", "fake-printer.test", True),
    (30, "02:00:00:00:d0:30", "", False),
]
# The host that ignores echoes is a busy one too: it answers each address
# request only after this long, later than a second, well within the three
# requests a second apart that the client's system sends before it gives up.
SLOW_HOST, SLOW_ANSWER_S = 30, 1.2
BRIDGE = "twscan0"
# Wine 8.0's device process writes one row past the end of its reply to a
# neighbour table question asked with room for 64 rows (the first that every
# GetIpNetTable asks) whenever the table holds up to 64 rows but more than
# that with the two multicast rows it adds for each link: here 55 to 64, which
# a scan passes through as the table fills. The heap it overruns breaks later,
# at any moment, and the neighbour table, the adapters and the own-name
# lookup go with it. Rows kept on the bridge for addresses outside the
# scanned network (TEST-NET-1, never routed) hold the table above that.
SPARE_NETWORK, SPARE_ROWS = "192.0.2", 100
# The scans' program on a loaded machine: its twenty rounds of two scans ran
# past 600 s at a load of four to five times the cores.
RUN_WAIT = 1200
PR_SET_PDEATHSIG = 1


def log(text):
    print("network_tests: " + text, flush=True)


def die_with_parent():
    """Run in the child before exec: the kernel ends it when this script ends."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def run(*args, **kw):
    return subprocess.run(list(args), check=True, stdin=subprocess.DEVNULL, **kw)


def ns_of(pid):
    return os.readlink(f"/proc/{pid}/ns/net")


def environ_of(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return dict(item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item)
    except OSError:
        return {}


def cmdline_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode("latin-1")
    except OSError:
        return ""


class Fixture:
    def __init__(self):
        self.started = []     # (name, Popen) of every process started here, stopped in reverse order
        self.wine = {}        # the environment of this script's Wine programs, with its own prefix
        self.wineserver = None
        self.devices = []     # the prefix's device processes

    # ---- processes --------------------------------------------------------

    def start(self, name, args, env=None, stdout=subprocess.DEVNULL, pass_fds=()):
        p = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.STDOUT,
                             preexec_fn=die_with_parent, pass_fds=pass_fds)
        self.started.append((name, p))
        return p

    def stop_all(self):
        if self.wine:
            subprocess.run([self.wine["WINESERVER"], "-k"], env=self.wine_env(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        for name, p in reversed(self.started):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()

    # ---- the network --------------------------------------------------------

    def build_network(self):
        run("ip", "link", "set", "lo", "up")
        run("ip", "link", "add", BRIDGE, "type", "bridge")
        run("ip", "link", "set", BRIDGE, "address", CLIENT[1])
        run("ip", "addr", "add", f"{NETWORK}.{CLIENT[0]}/24", "dev", BRIDGE)
        run("ip", "link", "set", BRIDGE, "up")
        mine = ns_of(os.getpid())
        for host, mac, _, answers_echo in HOSTS:
            holder = self.start(f"host {host}", ["unshare", "--net", "--", "sleep", "infinity"])
            deadline = time.monotonic() + 10
            while ns_of(holder.pid) == mine:
                if time.monotonic() > deadline:
                    raise RuntimeError(f"fake host {host} has no namespace of its own")
                time.sleep(0.01)
            near, far = f"twc{host}", f"twh{host}"
            run("ip", "link", "add", near, "type", "veth", "peer", "name", far)
            run("ip", "link", "set", far, "netns", str(holder.pid))
            run("ip", "link", "set", near, "master", BRIDGE)
            run("ip", "link", "set", near, "up")
            inside = ["nsenter", "-t", str(holder.pid), "-n"]
            run(*inside, "ip", "link", "set", "lo", "up")
            run(*inside, "ip", "link", "set", far, "address", mac)
            run(*inside, "ip", "addr", "add", f"{NETWORK}.{host}/24", "dev", far)
            run(*inside, "ip", "link", "set", far, "up")
            run(*inside, "sysctl", "-qw", f"net.ipv4.icmp_echo_ignore_all={0 if answers_echo else 1}")
            if host == SLOW_HOST:
                # Its own stack answers no address request; a late answerer does.
                run(*inside, "sysctl", "-qw", f"net.ipv4.conf.{far}.arp_ignore=8")
                answerer = self.start(f"late answers of host {host}",
                                      [*inside, sys.executable, os.path.abspath(__file__), "--answer-late", far,
                                       f"{NETWORK}.{host}", mac, str(SLOW_ANSWER_S)], stdout=subprocess.PIPE)
                if answerer.stdout.readline() != b"listening\n":
                    raise RuntimeError(f"the late answerer of host {host} did not start")
        for host in range(1, SPARE_ROWS + 1):
            run("ip", "neigh", "replace", f"{SPARE_NETWORK}.{host}", "lladdr", f"02:00:00:00:02:{host:02x}",
                "dev", BRIDGE, "nud", "permanent")
        with open("/proc/net/arp") as f:
            rows = len(f.readlines()) - 1
        if rows < SPARE_ROWS:
            raise RuntimeError(f"the neighbour table holds {rows} rows, not the {SPARE_ROWS} kept above the overrun")
        # Only the bridge, its ports and loopback: nothing else to reach.
        links = subprocess.run(["ip", "-o", "link", "show"], capture_output=True, text=True, check=True).stdout
        names = sorted(line.split(":")[1].strip().split("@")[0] for line in links.splitlines())
        wanted = sorted(["lo", BRIDGE] + [f"twc{h[0]}" for h in HOSTS])
        if names != wanted:
            raise RuntimeError(f"the client's namespace has links {names}, not only {wanted}")

    def name_hosts(self, folder):
        """This namespace's own hosts file and a resolver that asks loopback only."""
        hosts = os.path.join(folder, "hosts")
        with open(hosts, "w") as f:
            f.write("127.0.0.1 localhost\n")
            f.write(f"127.0.0.1 {os.uname().nodename}\n")
            for host, _, name, *_ in [CLIENT + (True,)] + HOSTS:
                if name:
                    f.write(f"{NETWORK}.{host} {name}\n")
        resolv = os.path.join(folder, "resolv.conf")
        with open(resolv, "w") as f:
            f.write("nameserver 127.0.0.1\n")
        for path, target in ((hosts, "/etc/hosts"), (resolv, "/etc/resolv.conf")):
            os.chmod(path, 0o644)
            # The sandbox's own files are bound there already: take this one's place.
            subprocess.run(["umount", target], stderr=subprocess.DEVNULL)
            run("mount", "--bind", path, target)

    def answer_everywhere(self):
        """A static neighbour entry for every other address of the network."""
        taken = {CLIENT[0]} | {h[0] for h in HOSTS}
        for host in range(1, 255):
            if host not in taken:
                run("ip", "neigh", "replace", f"{NETWORK}.{host}", "lladdr", f"02:00:00:00:01:{host:02x}",
                    "dev", BRIDGE, "nud", "permanent")

    # ---- Wine ---------------------------------------------------------------

    def wine_env(self, extra=None):
        return dict(self.wine, **(extra or {}))

    def start_wine(self, folder):
        prefix = os.path.join(BUILD, "wine-network-prefix")
        # The harness's own settings (wine-env), for this prefix and build.
        shell = f'. "{SOURCE}/tests/harness/wine-env" && export TW_WINE="$tw_wine" && env -0'
        out = subprocess.run(["bash", "-c", shell], capture_output=True, check=True,
                             env=dict(os.environ, TW_WINEPREFIX=prefix, TW_BUILD_DIR=BUILD)).stdout
        self.wine = dict(item.decode("latin-1").split("=", 1) for item in out.split(b"\0") if b"=" in item)
        if self.wine.get("WINEPREFIX") != prefix:
            raise RuntimeError("the harness did not take this script's own prefix")
        os.makedirs(prefix, exist_ok=True)
        self.lock = open(prefix + ".lock", "w")
        fcntl.flock(self.lock, fcntl.LOCK_EX)
        # A wineserver of this prefix that runs in another namespace would
        # serve the echoes there: stop it, and wait until it is gone.
        for flag in ("-k", "-w"):
            subprocess.run([self.wine["WINESERVER"], flag], env=self.wine_env(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        # A run that was killed leaves the prefix's services behind once its
        # wineserver has gone; the lock says that none of them is in use.
        for pid in filter(str.isdigit, os.listdir("/proc")):
            if environ_of(pid).get(b"WINEPREFIX") == prefix.encode():
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except OSError:
                    pass

        # Xvfb takes a display number of its own and writes it once it
        # accepts clients; on loopback's abstract socket only, which belongs
        # to this namespace, no other run's Xvfb contends for it.
        said, told = os.pipe()
        self.start("Xvfb", ["Xvfb", "-displayfd", str(told), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                            "-nolisten", "unix"], pass_fds=(told,))
        os.close(told)
        display = b""
        deadline = time.monotonic() + 60
        while not display.endswith(b"\n") and time.monotonic() < deadline:
            if not select.select([said], [], [], max(0.0, deadline - time.monotonic()))[0]:
                break
            piece = os.read(said, 16)
            if not piece:
                break
            display += piece
        os.close(said)
        if not display.strip().isdigit():
            raise RuntimeError("Xvfb did not start")
        self.wine["DISPLAY"] = ":" + display.strip().decode()

        # Made once per build folder (its first run takes a while), in this namespace.
        with open(os.path.join(folder, "prefix.log"), "w") as out:
            subprocess.run([os.path.join(SOURCE, "tests", "harness", "wine-prefix"), "ensure"], stdout=out,
                           stderr=subprocess.STDOUT, check=True,
                           env=self.wine_env({"TW_WINEPREFIX": prefix, "TW_BUILD_DIR": BUILD}))
        self.wineserver = self.start("wineserver", [self.wine["WINESERVER"], "-f", "-p"], env=self.wine_env())
        # The first Wine process starts the prefix's services, the device
        # processes among them, which inherit its output: a file, never a
        # pipe, kept to say why a device process ended. TW_SERVICES_DEBUG
        # gives them a WINEDEBUG of their own (say "err+all,+heap").
        self.services_log = os.path.join(folder, "services.log")
        with open(self.services_log, "w") as out:
            subprocess.run([self.wine["TW_WINE"], "reg", "add", "HKCU\\Software\\Wine", "/v", "Version", "/d",
                            "win7", "/f"], env=self.wine_env({"WINEDEBUG": os.environ.get("TW_SERVICES_DEBUG", "-all")}),
                           stdout=out, stderr=subprocess.STDOUT, timeout=120)
        self.start("desktop keeper", [self.wine["TW_WINE"], os.path.join(BUILD, "bin", "desktop_keeper.exe")],
                   env=self.wine_env())
        self.check_wine_lives_here(prefix)

    def check_wine_lives_here(self, prefix):
        """The prefix's wineserver and device processes must all be in this
        namespace; a device process elsewhere would send the echoes there."""
        mine = ns_of(os.getpid())
        if ns_of(self.wineserver.pid) != mine:
            raise RuntimeError("the prefix's wineserver is not in the client's namespace")
        deadline = time.monotonic() + 30
        while True:
            devices = []
            for pid in filter(str.isdigit, os.listdir("/proc")):
                if environ_of(pid).get(b"WINEPREFIX") == prefix.encode() and "winedevice" in cmdline_of(pid):
                    devices.append(pid)
            if devices or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        if not devices:
            raise RuntimeError("the prefix's device process did not start")
        elsewhere = [pid for pid in devices if ns_of(pid) != mine]
        if elsewhere:
            raise RuntimeError(f"device processes {elsewhere} of the prefix run outside the client's namespace")
        log(f"wineserver {self.wineserver.pid} and device processes {devices} live in {mine}")
        self.devices = devices

    def run_tests(self, folder, gtest_filter):
        out_path = os.path.join(folder, "gtest.txt")
        fixture = ";".join(f"{NETWORK}.{h},{m.replace(':', '-').upper()},{n},{int(e)}"
                           for h, m, n, e in [CLIENT + (True,)] + HOSTS)
        env = self.wine_env({"TW_NETWORK_FIXTURE": fixture})
        exe = os.path.join(BUILD, "bin", "client_network_gui_tests.exe")
        with open(out_path, "w") as out:
            try:
                rc = subprocess.run([self.wine["TW_WINE"], exe, "--gtest_color=no", f"--gtest_filter={gtest_filter}"],
                                    env=env, stdout=out, stderr=subprocess.STDOUT, timeout=RUN_WAIT).returncode
            except subprocess.TimeoutExpired:
                rc = "a time-out"
        with open(out_path, encoding="latin-1") as f:
            text = f.read()
        print(text, flush=True)
        passed = rc == 0 and "[  PASSED  ]" in text and "[  FAILED  ]" not in text
        # The neighbour table, the adapters and the own-name lookup all come from these.
        gone = [pid for pid in self.devices if not os.path.exists(f"/proc/{pid}")]
        self.devices = [pid for pid in self.devices if pid not in gone]
        if gone:
            log(f"device processes {gone} of the prefix have ended; what the prefix's services wrote:")
            with open(self.services_log, encoding="latin-1") as f:
                print(f.read()[-20000:], flush=True)
        if not passed:
            log(f"{gtest_filter}: failed (exit {rc})")
        return passed


def answer_late(link, address, mac, delay):
    """Answer every address request for `address` on `link` after `delay` seconds."""
    import socket
    import struct
    ETH_P_ARP = 0x0806
    s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ARP))
    s.bind((link, ETH_P_ARP))
    mine_ip, mine_mac = socket.inet_aton(address), bytes.fromhex(mac.replace(":", ""))
    due = []  # (time, reply frame), in time order
    print("listening", flush=True)
    while True:
        # The requests for every other address keep coming: send what is due first.
        while due and due[0][0] <= time.monotonic():
            s.send(due.pop(0)[1])
        s.settimeout(max(0.001, due[0][0] - time.monotonic()) if due else None)
        try:
            frame = s.recv(128)
        except socket.timeout:
            continue
        if len(frame) < 42:
            continue
        op, sender_mac, sender_ip, target_ip = struct.unpack("!6xH6s4s6x4s", frame[14:42])
        if op == 1 and target_ip == mine_ip:
            reply = (sender_mac + mine_mac + struct.pack("!H", ETH_P_ARP) +
                     struct.pack("!HHBBH6s4s6s4s", 1, 0x0800, 6, 4, 2, mine_mac, mine_ip, sender_mac, sender_ip))
            due.append((time.monotonic() + delay, reply))


def main():
    if sys.argv[1] == "--answer-late":
        answer_late(sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5]))
        return 0
    if os.environ.get("TW_NETWORK_FIXTURE_NS") != "1":
        # The client's namespaces: a network of its own and mounts of its own.
        os.environ["TW_NETWORK_FIXTURE_NS"] = "1"
        os.execvp("unshare", ["unshare", "--net", "--mount", "--propagation", "private", "--",
                              sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
    fixture = Fixture()
    ok = False
    with tempfile.TemporaryDirectory(prefix="tw-network-") as folder:
        try:
            fixture.build_network()
            fixture.name_hosts(folder)
            fixture.start_wine(folder)
            ok = fixture.run_tests(folder, "-EveryAddress.*")
            fixture.answer_everywhere()
            ok = fixture.run_tests(folder, "EveryAddress.*") and ok
        finally:
            fixture.stop_all()
    print("network_tests: " + ("all passed" if ok else "FAILED"), flush=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
