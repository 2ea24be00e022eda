"""Starts the real program `vantor` without a display on a temporary program folder with
fixture account files, on a free loopback port, and stops it with SIGTERM as the end of a
desktop session would. Drive C: is the temporary folder's "drive" (VANTOR_DRIVE_C), so the
fixtures use the paths the program knows ("C:\\ftp\\bob") and nothing outside is touched. The
user's data folder (and so the trash of SITE DELETE) lies on that drive too, and the archive
libraries of SITE ZIP and UNZIP are linked into the program folder."""

import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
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


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Vantor:
    """One run of the program. users: lines of "Users.dat" (bytes); dirs: login -> lines of
    its ".dir" file; settings: section -> {key: value} added to "vantor.ini"; libraries:
    whether the archive libraries are linked into the program folder (without them the
    program finds them beside itself); wrapper: a command that runs the program (its
    arguments follow), as small_disk() gives."""

    def __init__(self, users=(), dirs=None, settings=None, tmp=None, libraries=True, wrapper=()):
        self.own_tmp = tmp is None
        self.tmp = tmp or tempfile.mkdtemp(prefix="vantor-e2e-")
        self.drive = os.path.join(self.tmp, "drive")
        self.home = os.path.join(self.drive, "vantor")
        self.runtime = os.path.join(self.tmp, "runtime")
        self.data = os.path.join(self.drive, "user-data")
        for folder in (self.home, os.path.join(self.home, "Users"), self.data):
            os.makedirs(folder, exist_ok=True)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.port = free_port()
        ini = {"Setup": {"Installed": "1"}, "StartUp": {"iPort": str(self.port)}}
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
        # The archive libraries are loaded from the program folder.
        build = os.path.dirname(os.path.abspath(program()))
        for library in ("libzipdll.so", "libunzdll.so") if libraries else ():
            if os.path.exists(os.path.join(build, library)) and not os.path.lexists(self.file(library)):
                os.symlink(os.path.join(build, library), self.file(library))
        self.wrapper = list(wrapper)
        self.process = None
        self.output = b""

    def env(self):
        env = dict(os.environ)
        env.update(VANTOR_HOME=self.home, VANTOR_DRIVE_C=self.drive, XDG_RUNTIME_DIR=self.runtime,
                   XDG_DATA_HOME=self.data, XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                   HOME=os.path.join(self.tmp, "user-home"), QT_QPA_PLATFORM="offscreen")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        return env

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
        self.process = subprocess.Popen(self.wrapper + [program()], env=self.env(), stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("vantor ended at start: %r" % self.process.stdout.read())
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return self
            except OSError:
                time.sleep(0.05)
        self.stop()
        raise RuntimeError("vantor did not listen on port %d" % self.port)

    def stop(self):
        """SIGTERM, then the exit code (the program shuts down and writes its settings)."""
        if self.process is None:
            return None
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            self.output, _ = self.process.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.output, _ = self.process.communicate(timeout=10)
        code = self.process.returncode
        self.process = None
        return code

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        if self.own_tmp:
            subprocess.run(["rm", "-rf", self.tmp], check=False)
