"""Side-by-side benchmark of the engine's test host, the program and two peer FTP servers
from Debian's packages, all on loopback ports above 1024. Run through bench/peers.sh, which
fetches the peers and builds what is needed.

Every figure is the median of --runs rounds, and the rounds are interleaved (round 1 of
every server, then round 2 ...), so that a machine that gets slower or faster during the run
affects every server alike. The crowd clients are spread over several processes so that the
client side is never the bottleneck; the report says how much CPU the clients used.
"""

import argparse
import datetime
import os
import platform
import re
import selectors
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import multiprocessing

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import vantorhost  # noqa: E402  (the program on a temporary program folder)

MiB = 1 << 20
SMALL_FILE_SIZE = 1024
PASSWORD = "bench@example.com"
CLIENT_PROCESSES = 6
STEP_TIMEOUT = 600


# ---------------------------------------------------------------- the servers

def wait_for_banner(port, deadline=20):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=2) as s:
                if s.recv(100).startswith(b"220"):
                    return
        except OSError:
            pass
        time.sleep(0.05)
    raise RuntimeError("no banner on port %d" % port)


# Runs a server as its child and reaps, besides it, every session process that its own
# parent left behind (a forking server's session parents need not wait for their children):
# the wrapper is their subreaper, so their CPU time lands in its counters instead of being
# lost to init. Forwards SIGTERM.
REAPER = """
import ctypes, os, signal, subprocess, sys
ctypes.CDLL(None).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
server = subprocess.Popen(sys.argv[1:])
signal.signal(signal.SIGTERM, lambda *_: server.send_signal(signal.SIGTERM))
while True:
    try:
        if os.wait()[0] == server.pid:
            break
    except ChildProcessError:
        break
"""


class Server:
    """One server under test: its name, its port, its process (below a reaper) and the
    folder it serves (with "big.bin", "ten.bin" and a writable "up")."""

    def __init__(self, name, root):
        self.name, self.root, self.port, self.process, self._pid = name, root, vantorhost.free_port(), None, None

    def launch(self, argv, env=None):
        self.process = subprocess.Popen([sys.executable, "-c", REAPER] + argv, env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @property
    def pid(self):
        """The server's own process (the reaper's child)."""
        end = time.monotonic() + 20
        while self._pid is None and time.monotonic() < end:
            children = descendants(self.process.pid)
            if children:
                self._pid = children[0]
            else:
                time.sleep(0.01)
        return self._pid

    def cpu_seconds(self):
        """User and system time of the server, of the session processes it reaped and of
        those the reaper reaped."""
        ticks = 0
        for pid in (self.process.pid, self.pid):
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks += sum(int(v) for v in fields[11:15])
        return ticks / os.sysconf("SC_CLK_TCK")

    def pss_kib(self):
        """Proportional set size of the server and every process below it."""
        total = 0
        for pid in [self.pid] + descendants(self.pid):
            try:
                with open("/proc/%d/smaps_rollup" % pid) as f:
                    total += int(re.search(r"^Pss:\s+(\d+)", f.read(), re.M).group(1))
            except (OSError, AttributeError):
                pass
        return total

    def url(self, path):
        return "ftp://127.0.0.1:%d/%s" % (self.port, path)

    def settle(self, deadline=10):
        """Waits until the session processes of a forking server have ended and been
        reaped, so that their CPU time is counted."""
        end = time.monotonic() + deadline
        while [d for d in descendants(self.process.pid) if d != self.pid] and time.monotonic() < end:
            time.sleep(0.05)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def descendants(pid):
    children = []
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                children += [int(c) for c in f.read().split()]
    except OSError:
        return []
    return children + [d for c in children for d in descendants(c)]


def start_test_host(build, root):
    server = Server("ftp-test-host", root)
    server.launch([os.path.join(build, "ftp-test-host"), "--port", str(server.port), "--home", root,
                   "--home-as-root"])
    return server


def start_vantor(build, root, tmp):
    """The program, headless, with an anonymous account whose home is the served folder
    (drive C: is the root folder, so the account names the folder as it is), on a program
    folder of its own."""
    vantorhost.PROGRAM = os.path.join(build, "vantor")
    server = Server("vantor", root)
    host = vantorhost.Vantor(
        users=[vantorhost.user_line("anonymous", "", "C:" + root.replace("/", "\\"), "rw----rw--",
                                    root="True")],
        settings={"Anonymous": {"Allow": "1", "EmailPassword": "1"}, "StartUp": {"iPort": str(server.port)}},
        tmp=tempfile.mkdtemp(prefix="vantor-home-", dir=tmp))
    env = dict(host.env(), VANTOR_DRIVE_C="/")
    server.launch([vantorhost.PROGRAM], env=env)
    return server


def start_peer_a(peers, root, tmp):
    empty = os.path.join(tmp, "peer-a-empty")
    os.makedirs(empty, exist_ok=True)
    server = Server("peer-a", root)
    conf = os.path.join(tmp, "peer-a.conf")
    with open(conf, "w") as f:
        f.write("\n".join([
            "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1", "listen_port=%d" % server.port,
            "background=NO", "anonymous_enable=YES", "local_enable=NO", "anon_root=" + root,
            "no_anon_password=YES", "write_enable=YES", "anon_upload_enable=YES",
            "anon_other_write_enable=YES", "anon_umask=022",
            # The anonymous user must have a home folder that exists; "daemon" has one.
            "ftp_username=daemon",
            "nopriv_user=nobody", "secure_chroot_dir=" + empty, "seccomp_sandbox=NO",
            "max_clients=5000", "max_per_ip=0", "xferlog_enable=NO", "dirmessage_enable=NO",
            "connect_from_port_20=NO", "pasv_enable=YES", "use_localtime=NO", ""]))
    env = dict(os.environ, LD_LIBRARY_PATH=os.path.join(peers, "usr/lib/x86_64-linux-gnu"))
    server.launch([os.path.join(peers, "usr/sbin/vsftpd"), conf], env=env)
    return server


PEER_B = """
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1], perm="elradfmw")
FTPHandler.authorizer = authorizer
server = FTPServer(("127.0.0.1", int(sys.argv[2])), FTPHandler, backlog=4096)
server.max_cons = 0
server.max_cons_per_ip = 0
server.serve_forever()
"""


def start_peer_b(peers, root):
    server = Server("peer-b", root)
    env = dict(os.environ, PYTHONPATH=os.path.join(peers, "usr/lib/python3/dist-packages"))
    server.launch(["/usr/bin/python3", "-c", PEER_B, root, str(server.port)], env=env)
    return server


# ---------------------------------------------------------------- single transfers (curl)

def curl(*args):
    result = subprocess.run(["curl", "-s", "-S", "--user", "anonymous:" + PASSWORD, *args],
                            capture_output=True, text=True, timeout=STEP_TIMEOUT)
    if result.returncode != 0:
        raise RuntimeError("curl %s: %s" % (" ".join(args), result.stderr.strip()))


def timed_transfer(server, args, size):
    """MB/s of one transfer and the server's CPU-seconds per GB for it."""
    cpu = server.cpu_seconds()
    start = time.monotonic()
    curl(*args)
    seconds = time.monotonic() - start
    server.settle()
    return size / seconds / 1e6, (server.cpu_seconds() - cpu) / (size / 1e9)


def retr(server, files):
    return timed_transfer(server, ["-o", "/dev/null", server.url("big.bin")], files["big"])


def stor(server, files):
    return timed_transfer(server, ["-T", files["upload"], server.url("up/upload.bin")], files["upload_size"])


def syscalls_per_mb(server, files):
    """System calls of the server (and its session processes) per MB moved: one RETR and
    one STOR under strace's counting mode."""
    figures = []
    for args, size in ((["-o", "/dev/null", server.url("ten.bin")], files["ten"]),
                       (["-T", files["ten_path"], server.url("up/ten-up.bin")], files["ten"])):
        out = os.path.join(files["tmp"], "strace-%s.txt" % server.name)
        tracer = subprocess.Popen(["strace", "-f", "-c", "-o", out, "-p", str(server.pid)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        curl(*args)
        time.sleep(0.5)
        tracer.send_signal(signal.SIGINT)
        tracer.wait(30)
        with open(out) as f:
            total = re.search(r"^\s*[\d.]+\s+[\d.]+\s+\d*\s+(\d+)\s+(\d+\s+)?total$", f.read(), re.M)
        figures.append(int(total.group(1)) / (size / 1e6) if total else float("nan"))
    return figures


# ---------------------------------------------------------------- many small files (raw sockets)

class Session:
    """One logged-in control connection read reply by reply, for a client quick enough that
    the server sets the pace."""

    def __init__(self, port):
        self.control = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.control.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""
        self.expect("220")
        # A server that asks no password of anonymous logs it in at once.
        if self.command("USER anonymous", "").startswith("331"):
            self.command("PASS " + PASSWORD, "230")
        self.command("TYPE I", "200")

    def reply(self):
        """The next final reply line (multi-line replies end with "ddd ")."""
        while True:
            while b"\r\n" not in self.buffer:
                chunk = self.control.recv(65536)
                if not chunk:
                    raise RuntimeError("control connection closed")
                self.buffer += chunk
            line, self.buffer = self.buffer.split(b"\r\n", 1)
            if len(line) >= 4 and line[3:4] == b" ":
                return line.decode("latin-1")

    def expect(self, prefix):
        """The next final reply, whose code must begin with prefix ("1": any preliminary
        reply; "": any reply)."""
        reply = self.reply()
        if not reply.startswith(prefix):
            raise RuntimeError("expected %s, got %s" % (prefix, reply))
        return reply

    def command(self, line, prefix):
        self.control.sendall(line.encode() + b"\r\n")
        return self.expect(prefix)

    def data_connection(self):
        numbers = re.search(r"(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)", self.command("PASV", "227")).groups()
        return socket.create_connection(("127.0.0.1", int(numbers[4]) * 256 + int(numbers[5])), timeout=30)

    def retr(self, name):
        data = self.data_connection()
        self.command("RETR " + name, "1")  # 150, or 125 when the data connection is open already
        received = 0
        while True:
            chunk = data.recv(65536)
            if not chunk:
                break
            received += len(chunk)
        data.close()
        self.expect("226")
        return received

    def stor(self, name, content):
        data = self.data_connection()
        self.command("STOR " + name, "1")
        data.sendall(content)
        data.close()
        self.expect("226")

    def close(self):
        self.command("QUIT", "221")
        self.control.close()


def small_files(server, files, round_):
    """Files per second of one connection that downloads every small file in turn, then
    uploads each of them back under a new name: each file a PASV, a data connection, the
    command and its two replies."""
    session = Session(server.port)
    try:
        names = files["small_names"]
        start = time.monotonic()
        for name in names:
            if session.retr("small/" + name) != SMALL_FILE_SIZE:
                raise RuntimeError("short download of " + name)
        retr_rate = len(names) / (time.monotonic() - start)
        content = b"s" * SMALL_FILE_SIZE
        start = time.monotonic()
        for name in names:
            session.stor("up/r%d-%s" % (round_, name), content)
        stor_rate = len(names) / (time.monotonic() - start)
    finally:
        session.close()
    return retr_rate, stor_rate


# ---------------------------------------------------------------- crowds (raw sockets)

def crowd_address(index):
    """The loopback address that the crowd's client number index connects from: each its
    own, as a crowd of users comes from many machines (the program lets one address hold
    a tenth of its places)."""
    return "127.1.%d.%d" % (index // 250, index % 250 + 1)


class Client:
    """One raw-socket FTP client in a selector loop, from a loopback address of its own: log
    in, then either stay (idle) or fetch one file in passive mode and quit."""

    def __init__(self, port, fetch, source):
        self.port, self.fetch, self.state, self.received, self.done, self.refused = port, fetch, "banner", 0, False, 0
        self.logged_in_at = None
        self.source = (source, 0)
        self.control, self.data, self.buffer = None, None, b""

    def connect(self, selector):
        self.control = socket.create_connection(("127.0.0.1", self.port), timeout=30, source_address=self.source)
        self.control.setblocking(False)
        self.buffer = b""
        self.state = "banner"
        selector.register(self.control, selectors.EVENT_READ, self)

    def send(self, line):
        self.control.setblocking(True)
        self.control.sendall(line.encode() + b"\r\n")
        self.control.setblocking(False)

    def replies(self):
        """Complete final reply lines received so far."""
        while b"\r\n" in self.buffer:
            line, self.buffer = self.buffer.split(b"\r\n", 1)
            if len(line) >= 4 and line[3:4] == b" ":
                yield line.decode("latin-1")

    def on_control(self, selector):
        chunk = self.control.recv(65536)
        if not chunk:
            selector.unregister(self.control)
            self.control.close()
            if self.state in ("banner", "user") and self.refused < 50:
                self.refused += 1  # refused at the door (too many users): come back later
                time.sleep(0.01)
                self.connect(selector)
            else:
                self.done = True
            return
        self.buffer += chunk
        for reply in self.replies():
            code = reply[:3]
            if self.state == "banner":
                if code != "220":
                    continue
                self.state = "user"
                self.send("USER anonymous")
            elif self.state == "user":
                self.state = "pass"
                self.send("PASS " + PASSWORD)
            elif self.state == "pass":
                if code != "230":
                    raise RuntimeError("login refused: " + reply)
                self.logged_in_at = time.monotonic()
                if not self.fetch:
                    self.state = "idle"
                    self.done = True
                    return
                self.state = "type"
                self.send("TYPE I")
            elif self.state == "type":
                self.state = "pasv"
                self.send("PASV")
            elif self.state == "pasv":
                numbers = [int(n) for n in re.search(r"(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)", reply).groups()]
                self.data = socket.create_connection(("127.0.0.1", numbers[4] * 256 + numbers[5]), timeout=30,
                                                     source_address=self.source)
                self.data.setblocking(False)
                selector.register(self.data, selectors.EVENT_READ, self)
                self.state = "retr"
                self.send("RETR ten.bin")
            elif self.state == "retr" and code == "226":
                self.state = "transferred"
                self.maybe_quit()
            elif self.state == "retr" and code not in ("150", "125"):
                raise RuntimeError("RETR: " + reply)
            elif self.state == "quit":
                selector.unregister(self.control)
                self.control.close()
                self.done = True
                return

    def on_data(self, selector, view):
        n = self.data.recv_into(view)
        self.received += n
        if n == 0:
            selector.unregister(self.data)
            self.data.close()
            self.data = None
            self.maybe_quit()

    def maybe_quit(self):
        if self.state == "transferred" and self.data is None:
            self.state = "quit"
            self.send("QUIT")


def crowd_worker(port, first, count, fetch, results, release):
    """One client process with `count` clients, numbered from `first` (their addresses, see
    crowd_address). fetch: all connect at once, each downloads
    ten.bin and quits. Otherwise the clients log in one after another and stay logged in
    until `release` is set, then quit. Puts (bytes received, clients logged in, seconds
    until the last login or download ended, CPU seconds) on `results`. The logins' time ends
    at the last login that got in: a client that a server's cap on clients keeps out for good
    (the program serves 999) comes back 50 times before it gives up, and that half second
    says nothing of how fast the others got in; "clients logged in at once" tells of it."""
    selector = selectors.DefaultSelector()
    clients = [Client(port, fetch, crowd_address(first + i)) for i in range(count)]
    buffer = memoryview(bytearray(1 << 20))
    start = time.monotonic()
    deadline = start + STEP_TIMEOUT
    def guarded(client, step):
        """A client whose connection fails is done, and says why."""
        try:
            step()
        except (OSError, RuntimeError) as error:
            client.state, client.done = "failed (%s)" % error, True
            for sock in (client.control, client.data):
                if sock is None or sock.fileno() < 0:
                    continue
                if sock in selector.get_map():
                    selector.unregister(sock)
                sock.close()

    if fetch:
        for client in clients:
            guarded(client, lambda: client.connect(selector))
    started = count if fetch else 0
    while time.monotonic() < deadline:
        if all(c.done for c in clients[:started]):
            if started == count:
                break
            client = clients[started]  # paced: the next login after the previous one
            guarded(client, lambda: client.connect(selector))
            started += 1
        for key, _ in selector.select(timeout=1):
            client = key.data
            if key.fileobj is client.control:
                guarded(client, lambda: client.on_control(selector))
            else:
                guarded(client, lambda: client.on_data(selector, buffer))
    seconds = time.monotonic() - start
    logged_in = sum(1 for c in clients if c.state in ("idle", "quit", "transferred"))
    if not fetch and logged_in:
        seconds = max(c.logged_in_at for c in clients if c.logged_in_at is not None) - start
    stuck = [c.state for c in clients if not c.done or c.state.startswith("failed")]
    if stuck:
        print("  %d clients did not finish, in states %s" % (len(stuck), sorted(set(stuck))), flush=True)
    if not fetch:
        results.put(None)  # this process's clients are in (or gave up)
        release.wait(STEP_TIMEOUT)
        for client in clients:
            if client.state == "idle":
                client.send("QUIT")
                client.control.close()
    usage = os.times()
    results.put((sum(c.received for c in clients), logged_in, seconds, usage.user + usage.system))


def run_clients(port, clients, fetch, while_logged_in=None):
    """Runs the clients over the client processes and returns their results; for idle
    clients, while_logged_in() runs once every process has its clients logged in."""
    results, release = multiprocessing.Queue(), multiprocessing.Event()
    counts = split(clients, CLIENT_PROCESSES)
    workers = [multiprocessing.Process(target=crowd_worker, args=(port, sum(counts[:i]), n, fetch, results, release))
               for i, n in enumerate(counts)]
    for worker in workers:
        worker.start()
    measured = None
    if not fetch:
        for _ in workers:
            results.get(timeout=STEP_TIMEOUT)
        measured = while_logged_in()
        release.set()
    figures = [results.get(timeout=STEP_TIMEOUT) for _ in workers]
    for worker in workers:
        worker.join(STEP_TIMEOUT)
    return figures, measured


def split(total, parts):
    return [total // parts + (1 if i < total % parts else 0) for i in range(parts)]


def crowd_download(server, clients):
    """Seconds for `clients` clients downloading ten.bin at once, the server's CPU-seconds
    per GB, and the clients' CPU-seconds."""
    cpu = server.cpu_seconds()
    start = time.monotonic()
    results, _ = run_clients(server.port, clients, fetch=True)
    seconds = time.monotonic() - start
    server.settle()
    received = sum(r[0] for r in results)
    return seconds, (server.cpu_seconds() - cpu) / (received / 1e9), sum(r[3] for r in results)


def paced_logins(server, clients):
    """Seconds until `clients` clients have logged in (one after another in each client
    process; they stay logged in; up to the last that got in), how many got in, and the server's memory per idle
    logged-in client in KiB, read while they are all in."""
    before = server.pss_kib()
    results, during = run_clients(server.port, clients, fetch=False, while_logged_in=server.pss_kib)
    logged_in = sum(r[1] for r in results)
    return max(r[2] for r in results), logged_in, (during - before) / max(logged_in, 1)


# ---------------------------------------------------------------- the bare loop

def bare_loop(build, files):
    out = subprocess.run([os.path.join(build, "bench", "bare_send"), files["big_path"]],
                         capture_output=True, text=True, timeout=STEP_TIMEOUT, check=True).stdout
    return float(out.split()[0])


# ---------------------------------------------------------------- the run

def make_files(tmp, quick):
    files = {"tmp": tmp}
    data = os.path.join(tmp, "data")
    os.makedirs(data)
    sizes = {"big": (64 if quick else 1024) * MiB, "upload_size": (32 if quick else 512) * MiB,
             "ten": 10 * MiB}
    block = os.urandom(MiB)
    for name, size in (("big.bin", sizes["big"]), ("ten.bin", sizes["ten"]), ("upload.bin", sizes["upload_size"])):
        with open(os.path.join(data, name), "wb") as f:
            for _ in range(size // MiB):
                f.write(block)
    small = os.path.join(data, "small")
    os.makedirs(small)
    names = ["f%03d.bin" % i for i in range(100 if quick else 300)]
    for name in names:
        with open(os.path.join(small, name), "wb") as f:
            f.write(os.urandom(SMALL_FILE_SIZE))
    files.update(sizes, big_path=os.path.join(data, "big.bin"), ten_path=os.path.join(data, "ten.bin"),
                 upload=os.path.join(data, "upload.bin"), small_names=names)
    return files


def serve_root(tmp, name, files):
    root = os.path.join(tmp, "root-" + name)
    os.makedirs(os.path.join(root, "up"))
    os.chmod(root, 0o755)
    os.chmod(os.path.join(root, "up"), 0o777)
    for f in ("big.bin", "ten.bin"):
        os.link(os.path.join(files["tmp"], "data", f), os.path.join(root, f))
    os.makedirs(os.path.join(root, "small"))
    for name in files["small_names"]:
        os.link(os.path.join(files["tmp"], "data", "small", name), os.path.join(root, "small", name))
    return root


def median(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float("nan")


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            model = re.search(r"^model name\s*:\s*(.*)$", f.read(), re.M).group(1)
    except (OSError, AttributeError):
        pass
    return "%d cores of %s, Linux %s, %s" % (os.cpu_count(), model, platform.release(),
                                             datetime.date.today().isoformat())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--peers", required=True, help="folder where the peer packages are unpacked")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--clients", type=int, default=1000)
    parser.add_argument("--quick", action="store_true", help="small files, for a smoke run")
    parser.add_argument("--results", default=os.path.join(ROOT, "bench", "RESULTS.md"))
    options = parser.parse_args()

    load = os.getloadavg()
    tmp = tempfile.mkdtemp(prefix="vantor-peers-")
    os.chmod(tmp, 0o755)
    servers = []
    try:
        files = make_files(tmp, options.quick)
        # Each kind of server once more on a folder of its own, started afresh for every
        # measurement of idle clients: memory that earlier steps of a long-running server
        # freed would be taken up again by the clients and hide what they cost.
        starters = [lambda root: start_test_host(options.build, root),
                    lambda root: start_vantor(options.build, root, tmp),
                    lambda root: start_peer_a(options.peers, root, tmp),
                    lambda root: start_peer_b(options.peers, root)]
        roots = ["host", "vantor", "peer-a", "peer-b"]
        servers = [start(serve_root(tmp, root, files)) for start, root in zip(starters, roots)]
        idle_roots = [serve_root(tmp, root + "-idle", files) for root in roots]
        for server in servers:
            wait_for_banner(server.port)
        figures = {s.name: {} for s in servers}

        def record(server, key, value):
            figures[server.name].setdefault(key, []).append(value)

        bare = []
        for round_ in range(options.runs):
            print("round %d of %d" % (round_ + 1, options.runs), flush=True)
            bare.append(bare_loop(options.build, files))
            for server, start, idle_root in zip(servers, starters, idle_roots):
                speed, cpu = retr(server, files)
                record(server, "retr", speed)
                record(server, "retr_cpu", cpu)
                speed, _ = stor(server, files)
                record(server, "stor", speed)
                retr_rate, stor_rate = small_files(server, files, round_)
                record(server, "small_retr", retr_rate)
                record(server, "small_stor", stor_rate)
                fresh = start(idle_root)
                try:
                    wait_for_banner(fresh.port)
                    seconds, logged_in, kib = paced_logins(fresh, options.clients)
                finally:
                    fresh.stop()
                record(server, "logins", seconds)
                record(server, "logged_in", logged_in)
                record(server, "idle_kib", kib)
                seconds, cpu, client_cpu = crowd_download(server, options.clients)
                record(server, "crowd", seconds)
                record(server, "crowd_cpu", cpu)
                record(server, "client_cpu", client_cpu)
                print("  %-14s retr %.0f MB/s, stor %.0f MB/s, small files %.0f / %.0f per s, logins %.2f s, "
                      "crowd %.2f s"
                      % (server.name, figures[server.name]["retr"][-1], figures[server.name]["stor"][-1],
                         retr_rate, stor_rate, figures[server.name]["logins"][-1], seconds), flush=True)
        for server in servers:
            retr_calls, stor_calls = syscalls_per_mb(server, files)
            record(server, "calls_retr", retr_calls)
            record(server, "calls_stor", stor_calls)
        write_results(options, figures, median(bare), servers, load)
    finally:
        for server in servers:
            server.stop()
        shutil.rmtree(tmp, ignore_errors=True)


def write_results(options, figures, bare, servers, load):
    names = [s.name for s in servers]
    m = {name: {key: median(values) for key, values in figures[name].items()} for name in names}

    def row(label, fmt, key):
        return "| %s | %s |" % (label, " | ".join(fmt % m[n][key] for n in names))

    def ratio(name, key, peer, higher_is_better):
        v, p = m[name][key], m[peer][key]
        return (v / p) if higher_is_better else (p / v)

    def aim(label, key, peer, higher_is_better):
        return "| %s | %s |" % (label, " | ".join(
            "%.2f" % ratio(name, key, peer, higher_is_better) for name in ("ftp-test-host", "vantor")))

    def faster_peer(key):
        return max(("peer-a", "peer-b"), key=lambda peer: m[peer][key])

    small_count = 100 if options.quick else 300

    lines = [
        "## FTP servers side by side (`bench/peers.sh`)",
        "",
        "Machine: %s. Medians of %d interleaved rounds%s; %d client processes for the crowds. "
        "Load average (1 minute) at the start and the end of the run, other work on the machine "
        "included: %.1f and %.1f. The peers: peer-a, an FTP daemon written in C, and peer-b, an FTP "
        "server in Python, both from Debian's packages."
        % (machine(), options.runs, " (quick run: small files)" if options.quick else "", CLIENT_PROCESSES,
           load[0], os.getloadavg()[0]),
        "",
        "| figure | %s |" % " | ".join(names),
        "|---|%s" % ("---|" * len(names)),
        row("one RETR of %d MiB (page cache), MB/s" % (64 if options.quick else 1024), "%.0f", "retr"),
        row("one STOR of %d MiB, MB/s" % (32 if options.quick else 512), "%.0f", "stor"),
        row("%d files of 1 KiB on one connection, RETR, files/s" % small_count, "%.0f", "small_retr"),
        row("the same files back, STOR, files/s", "%.0f", "small_stor"),
        row("server CPU-seconds per GB (RETR)", "%.2f", "retr_cpu"),
        "| system calls per MB (RETR / STOR) | %s |" % " | ".join(
            "%.0f / %.0f" % (m[n]["calls_retr"], m[n]["calls_stor"]) for n in names),
        row("%d logins, paced, s" % options.clients, "%.2f", "logins"),
        row("clients logged in at once", "%.0f", "logged_in"),
        row("%d clients each downloading 10 MiB, s" % options.clients, "%.2f", "crowd"),
        row("CPU-seconds per GB, %d clients" % options.clients, "%.2f", "crowd_cpu"),
        row("memory per idle logged-in client (PSS), KiB", "%.1f", "idle_kib"),
        row("client processes' CPU-seconds in the crowd run", "%.1f", "client_cpu"),
        "",
        "A bare loop that reads the RETR file in 2048-byte blocks and sends each on a loopback "
        "socket (the most a server moving 2048-byte blocks could reach): %.0f MB/s." % bare,
        "",
        "Ratios to the aims' peer (above 1 is better for the engine's host or the program):",
        "",
        "| aim | ftp-test-host | vantor |",
        "|---|---|---|",
        aim("one RETR, vs peer-a (aim 0.9)", "retr", "peer-a", True),
        aim("one STOR, vs peer-a (aim 0.9)", "stor", "peer-a", True),
        aim("small files, RETR, vs the faster peer, %s (aim 1.0)" % faster_peer("small_retr"), "small_retr",
            faster_peer("small_retr"), True),
        aim("small files, STOR, vs the faster peer, %s (aim 1.0)" % faster_peer("small_stor"), "small_stor",
            faster_peer("small_stor"), True),
        aim("paced logins, time, vs peer-a (aim 1.0)", "logins", "peer-a", False),
        aim("crowd, time, vs peer-b (aim 0.67)", "crowd", "peer-b", False),
        aim("crowd, CPU per GB, vs peer-b (aim 0.67)", "crowd_cpu", "peer-b", False),
        "",
    ]
    section = "\n".join(lines)
    print(section)
    with open(options.results) as f:
        text = f.read()
    start = text.find(lines[0])
    if start >= 0:
        end = text.find("\n## ", start + 1)
        text = text[:start] + section + ("" if end < 0 else text[end + 1:])
    else:
        text = text.rstrip("\n") + "\n\n" + section
    with open(options.results, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
