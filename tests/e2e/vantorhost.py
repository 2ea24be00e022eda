"""Starts the real program `vantor` without a display on a temporary program folder with
fixture account files, on a port the system picks, and stops it with SIGTERM as the end of a
desktop session would. Drive C: is the temporary folder's "drive" (VANTOR_DRIVE_C), so the
fixtures use the paths the program knows ("C:\\ftp\\bob") and nothing outside is touched.
The user's data folder (and so the trash of SITE DELETE) lies on that drive too, and the
archive libraries of SITE ZIP and UNZIP and the splash window's animation are linked into
the program folder.

The program is ready when it prints "listening on port N", N the port it took; headless it
then writes its activity log to standard output, which is read as it comes (a full pipe
would stop the server) and kept. A run that ends with another exit code than 0 (a
sanitizer's report, a crash) fails the test that ran it."""

import ftplib
import io
import os
import random
import re
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

PROGRAM = None
START_TIMEOUT = 20


def program():
    global PROGRAM
    if PROGRAM is None:
        PROGRAM = os.environ.get("VANTOR_PROGRAM") or sys.argv.pop(1)
    return PROGRAM


# The scrambling of stored passwords: each character mirrored within its alphabet.
ALPHABET1 = (b"Qm3Wn!Eb5Rv#Tc7Yx$Uz9Il<Ok1Pj Ah2Sg'Df4Fd(Gs6Ha+Jp8Ko,Li0Zu-Xy\xe9Ct.Vr\xdf"
             b"Be/Nw\xf8Mq:\xf1=\xc7>\xfc@\xc5[\\^|&")


def rclone_programs():
    """The installed rclone, then the newer one that scripts/test fetched beside the
    program (scripts/fetch-rclone) when it did."""
    fetched = os.path.join(os.path.dirname(os.path.abspath(program())), "tools", "rclone", "usr", "bin", "rclone")
    return ["rclone"] + ([fetched] if os.access(fetched, os.X_OK) else [])


def scramble(password):
    return bytes(ALPHABET1[len(ALPHABET1) - 1 - ALPHABET1.index(c)] for c in password.encode("cp1252"))


def user_line(login, password, home, rights, site="00000000000", root="False"):
    fields = [login.encode("cp1252"), scramble(password), b"group", b"name", b"", b"",
              home.encode("cp1252"), rights.encode(), site.encode(), root.encode()]
    return b"\xb7".join(fields)


def dir_line(real, alias, rights="r-xr-"):
    return b"\xb7".join([real.encode("cp1252"), rights.encode(), alias.encode("cp1252")])


def lnk_bytes(target):
    """A shell-link file whose local base path is target (a Windows path)."""
    out = struct.pack("<I", 0x4C) + bytes([1, 0x14, 2, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46])
    out += struct.pack("<II", 0x02, 0x20) + b"\0" * 24 + struct.pack("<IIIH", 1234, 0, 1, 0) + b"\0" * 10
    header = 0x1C
    volume = struct.pack("<IIII", 17, 3, 0x12345678, 16) + b"\0"
    strings = volume + target.encode("cp1252") + b"\0"
    suffix = header + len(strings)
    strings += b"\0"
    info = struct.pack("<IIIIIII", header + len(strings), header, 1, header, header + len(volume), 0, suffix)
    return out + info + strings


def small_disk(folder, size):
    """A wrapper that runs the program in a mount namespace of its own, where a file system
    of size bytes (a tmpfs) lies at folder; only the program sees it. None when this
    machine allows no such namespace. The program keeps its process: signals reach it."""
    script = 'mount -t tmpfs -o size=%d none "$0" && exec "$@"' % size
    for unshare in (["unshare", "-m"], ["unshare", "-r", "-m"]):
        try:
            probe = subprocess.run(unshare + ["sh", "-c", script, folder, "true"], capture_output=True, timeout=20)
        except OSError:
            return None
        if probe.returncode == 0:
            return unshare + ["sh", "-c", script, folder]
    return None


def small_disk_possible():
    """Whether this machine lets small_disk() mount a file system (tried on a probe)."""
    probe = os.path.join(os.environ.get("TMPDIR", "/tmp"), "vantor-small-disk-probe-%d" % os.getpid())
    os.makedirs(probe, exist_ok=True)
    try:
        return small_disk(probe, 1 << 20) is not None
    finally:
        os.rmdir(probe)


def reset(conn):
    """Ends a connection with a reset, whatever it still holds."""
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    conn.close()


def reset_before_taken(run, port, count):
    """count connections to the program that are reset before it takes them: it is
    stopped meanwhile, and the system queues them for it."""
    run.process.send_signal(signal.SIGSTOP)
    try:
        for _ in range(count):
            reset(socket.create_connection(("127.0.0.1", port), timeout=START_TIMEOUT))
    finally:
        run.process.send_signal(signal.SIGCONT)


def shut_then_close(conn):
    """Ends sending first, then closes with data unread: the peer sees an end, then a
    reset, and its next send a broken pipe."""
    conn.shutdown(socket.SHUT_WR)
    time.sleep(0.05)
    conn.close()


def drop_downloads(connect, name, rounds=3):
    """Downloads of name, each dropped after its first bytes in one of the ways a client
    hangs up (a reset, an end and then a reset, a plain close) in turn; connect() gives a
    logged-in ftplib client."""
    for drop in (reset, shut_then_close, socket.socket.close) * rounds:
        ftp = connect()
        ftp.voidcmd("TYPE I")
        conn = ftp.transfercmd("RETR " + name)
        started = len(conn.recv(65536)) > 0
        drop(conn)
        ftp.close()
        if not started:
            raise AssertionError("the download of %s sent nothing" % name)


def login(port, user, password, timeout=20):
    """An ftplib client logged in to the program on the loopback port."""
    ftp = ftplib.FTP()
    ftp.connect("127.0.0.1", port, timeout=timeout)
    try:
        ftp.login(user, password)
    except ftplib.all_errors:
        ftp.close()
        raise
    return ftp


def outcome(call):
    """'ok' when call() went through, else the reply code of its refusal."""
    try:
        call()
        return "ok"
    except ftplib.all_errors as error:
        return str(error)[:3]


def retr(ftp, path):
    """The bytes of a download of path on a logged-in ftplib client."""
    data = io.BytesIO()
    ftp.retrbinary("RETR " + path, data.write)
    return data.getvalue()


def reply(ftp, command):
    """Sends a command and returns its whole reply, whatever its code."""
    ftp.putcmd(command)
    return ftp.getmultiline()


class NoopWatch:
    """Within its block, a logged-in ftplib client sends NOOP after NOOP on a thread of its
    own, each waiting for its reply: `waits` holds their round trips, how long the server
    kept another client waiting."""

    def __init__(self, client):
        self.client, self.waits, self.done = client, [], threading.Event()
        self.thread = threading.Thread(target=self.watch)

    def watch(self):
        while not self.done.is_set():
            start = time.monotonic()
            self.client.voidcmd("NOOP")
            self.waits.append(time.monotonic() - start)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()


def wait_for(condition, what, timeout):
    """Waits, a bounded time, until condition() holds."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("waited in vain for " + what)
        time.sleep(0.01)


def free_port():
    """A loopback port free now, for what must be given one rather than take the system's
    pick (the first-run wizard takes no 0, peer servers cannot say which port they took):
    below the range the system hands out (to connecting sockets and to listeners that ask
    it for a port), so that nothing else takes it before it is listened on; picked at
    random, so that two such tests at once are unlikely to take the same one."""
    ephemeral_low = 32768
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            ephemeral_low = int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        pass
    low, high = 16384, max(ephemeral_low, 16384 + 1024)
    for _ in range(1000):
        port = random.randrange(low, high)
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
                s.listen()
            except OSError:
                continue
            return port
    raise RuntimeError("no free loopback port in %d-%d" % (low, high - 1))


def headless_env(tmp, home, drive=None):
    """The environment of a run on the program folder home with no display, the user's
    folders inside tmp; drive C: is drive when given, else the root folder."""
    runtime = os.path.join(tmp, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ)
    env.update(VANTOR_HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(tmp, "config"),
               XDG_DATA_HOME=os.path.join(drive or tmp, "user-data"), HOME=os.path.join(tmp, "user-home"),
               QT_QPA_PLATFORM="offscreen")
    if drive:
        env["VANTOR_DRIVE_C"] = drive
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


READY = re.compile(r"listening on port (\d+)$")


class Process:
    """One run of the program (through wrapper, a command its arguments follow, when
    given): standard output read line by line as it comes (the ready line and, headless,
    the activity log), the error stream kept."""

    def __init__(self, env, wrapper=()):
        self.process = subprocess.Popen(list(wrapper) + [program()], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.lines = []
        self.errors = b""
        self.port = None
        self.ready = threading.Event()
        self.readers = [threading.Thread(target=self.read_output, daemon=True),
                        threading.Thread(target=self.read_errors, daemon=True)]
        for reader in self.readers:
            reader.start()

    def read_output(self):
        for raw in self.process.stdout:
            line = raw.decode("utf-8", errors="replace").rstrip("\n")
            self.lines.append(line)
            ready = READY.match(line)
            if ready and self.port is None:
                self.port = int(ready.group(1))
                self.ready.set()
        self.ready.set()  # ended: no port

    def read_errors(self):
        self.errors = self.process.stderr.read()

    def wait_ready(self, timeout):
        """The port of the ready line, or None when the program ended or took too long."""
        self.ready.wait(timeout)
        return self.port

    def wait(self, timeout=20):
        """The exit code once the program ended by itself and both streams are read."""
        code = self.process.wait(timeout=timeout)
        for reader in self.readers:
            reader.join(timeout)
        self.process.stdout.close()
        self.process.stderr.close()
        return code

    def stop(self):
        """SIGTERM (as the end of a session sends it), then the exit code."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            return self.wait()
        except subprocess.TimeoutExpired:
            self.process.kill()
            return self.wait(10)

    def output(self):
        return ("\n".join(self.lines) + "\n").encode() + self.errors


class Vantor:
    """One run of the program. users: lines of "Users.dat" (bytes); dirs: login -> lines of
    its ".dir" file; settings: section -> {key: value} added to "vantor.ini"; libraries:
    whether the archive libraries are linked into the program folder (without them the
    program finds them beside itself); wrapper: a command that runs the program (its
    arguments follow), as small_disk() gives; environment: variables added to the
    program's environment."""

    def __init__(self, users=(), dirs=None, settings=None, tmp=None, libraries=True, wrapper=(), environment=None):
        self.own_tmp = tmp is None
        self.environment = dict(environment or {})
        self.tmp = tmp or tempfile.mkdtemp(prefix="vantor-e2e-")
        self.drive = os.path.join(self.tmp, "drive")
        self.home = os.path.join(self.drive, "vantor")
        self.data = os.path.join(self.drive, "user-data")
        for folder in (self.home, os.path.join(self.home, "Users"), self.data):
            os.makedirs(folder, exist_ok=True)
        # The system picks the port; start() reads it from the ready line.
        self.port = None
        ini = {"Setup": {"Installed": "1"}, "StartUp": {"iPort": "0"}}
        for section, keys in (settings or {}).items():
            ini.setdefault(section, {}).update(keys)
        with open(self.file("vantor.ini"), "w", newline="\r\n") as f:
            for section, keys in ini.items():
                f.write("[%s]\n" % section)
                for key, value in keys.items():
                    f.write("%s=%s\n" % (key, value))
        if users:
            with open(self.file("Users.dat"), "wb") as f:
                f.write(b"".join(line + b"\r\n" for line in users))
        for login, lines in (dirs or {}).items():
            with open(self.file("Users", login + ".dir"), "wb") as f:
                f.write(b"".join(line + b"\r\n" for line in lines))
        # The archive libraries and the splash window's animation are taken from the
        # program folder.
        build = os.path.dirname(os.path.abspath(program()))
        shared = (("libzipdll.so", "libunzdll.so") if libraries else ()) + ("working.avi",)
        for library in shared:
            if os.path.exists(os.path.join(build, library)) and not os.path.lexists(self.file(library)):
                os.symlink(os.path.join(build, library), self.file(library))
        self.wrapper = list(wrapper)
        self.run = None
        self.output = self.errors = b""

    def env(self):
        return dict(headless_env(self.tmp, self.home, drive=self.drive), **self.environment)

    def file(self, *parts):
        return os.path.join(self.home, *parts)

    def path(self, windows_path):
        """Where a Windows path of drive C: lies here."""
        assert windows_path[:3].upper() == "C:\\"
        return os.path.join(self.drive, *windows_path[3:].split("\\"))

    def put(self, windows_path, data=b"x"):
        target = self.path(windows_path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)
        return target

    def mkdir(self, windows_path):
        os.makedirs(self.path(windows_path), exist_ok=True)

    def read(self, name):
        with open(self.file(name), "rb") as f:
            return f.read()

    def start(self):
        self.run = Process(self.env(), self.wrapper)
        self.port = self.run.wait_ready(START_TIMEOUT)
        if self.port is None:
            self.stop()
            raise RuntimeError("vantor did not listen: %r" % self.output)
        return self

    def stop(self):
        """SIGTERM, then the exit code (the program shuts down and writes its settings)."""
        if self.run is None:
            return None
        code = self.run.stop()
        self.output, self.errors = self.run.output(), self.run.errors
        self.run = None
        return code

    def log_once_it_holds(self, text, count=1, timeout=20):
        """The activity log so far, once at least count of its lines hold text: the log
        comes on the program's output, read as it comes, a moment after the replies that
        the client saw."""
        wait_for(lambda: sum(text in line for line in self.run.lines) >= count,
                 "%d lines with %r in the log" % (count, text), timeout)
        return "\n".join(self.run.lines)

    def stop_cleanly(self):
        """stop(), failing unless the program ended with status 0 (a sanitizer's report ends
        it otherwise)."""
        code = self.stop()
        if code not in (0, None):
            raise AssertionError("vantor ended with %d:\n%s" % (code, self.output.decode(errors="replace")))

    def __enter__(self):
        return self.start()

    def __exit__(self, exc_type, *exc):
        try:
            if exc_type is None:
                self.stop_cleanly()
            else:
                self.stop()
        finally:
            if self.own_tmp:
                subprocess.run(["rm", "-rf", self.tmp], check=False)
