"""Starts the real program (build/vantor) headless on a free loopback port, over a
temporary program folder with account fixtures, and stops it again (by its own id)."""

import os
import select
import socket
import subprocess
import sys
import tempfile

VANTOR_BINARY = None

# The password alphabets of the account files (code page 1252): each maps onto itself
# reversed.
_A1 = ("Qm3Wn!Eb5Rv#Tc7Yx$Uz9Il<Ok1Pj Ah2Sg'Df4Fd(Gs6Ha+Jp8Ko,Li0Zu-Xy\u00e9Ct.Vr\u00dfBe/Nw\u00f8Mq:"
       "\u00f1=\u00c7>\u00fc@\u00c5[\\^|&")
_A2 = "}?;~)]{_"
_A3 = "*%"


def scramble(password):
    out = []
    for c in password:
        for alphabet in (_A1, _A2, _A3):
            i = alphabet.find(c)
            if i >= 0:
                out.append(alphabet[len(alphabet) - 1 - i])
                break
        else:
            out.append(_A3[-1])
    return "".join(out)


def vantor_binary():
    global VANTOR_BINARY
    if VANTOR_BINARY is None:
        VANTOR_BINARY = os.environ.get("VANTOR_BINARY") or sys.argv.pop(1)
    return VANTOR_BINARY


def windows(posix_path):
    """The Windows path of a POSIX path (drive C: is the root), with forward slashes."""
    return "C:" + posix_path


class Account:
    """One line of "Users.dat"; folders are (real folder, alias) lines of its ".dir" file."""

    def __init__(self, login, password, home, rights="rwxrwxrwrw", mask="11111111111", root=False, folders=()):
        self.login, self.password, self.home = login, password, home
        self.rights, self.mask, self.root = rights, mask, root
        self.folders = folders

    def record(self):
        fields = [self.login, scramble(self.password), "Users", self.login, "", "", self.home, self.rights,
                  self.mask, "True" if self.root else "False"]
        return "\xb7".join(fields).encode("cp1252") + b"\r\n"


class VantorHost:
    """The program over a fresh program folder; `accounts` go into "Users.dat"."""

    def __init__(self, accounts_for):
        self.tmp = tempfile.TemporaryDirectory(prefix="vantor-site-e2e-")
        self.root = self.tmp.name
        self.program = os.path.join(self.root, "program")
        os.mkdir(self.program)
        os.mkdir(os.path.join(self.program, "Users"))
        self.accounts = accounts_for(self)
        self.process = None
        self.port = None
        self.output = b""

    def folder(self, *parts):
        path = os.path.join(self.root, *parts)
        os.makedirs(path, exist_ok=True)
        return path

    def _write_fixtures(self):
        with open(os.path.join(self.program, "Users.dat"), "wb") as f:
            for account in self.accounts:
                f.write(account.record())
        for account in self.accounts:
            if account.folders:
                with open(os.path.join(self.program, "Users", account.login + ".dir"), "wb") as f:
                    for real, alias in account.folders:
                        f.write("\xb7".join([real, "rwxrw", alias]).encode("cp1252") + b"\r\n")
        with open(os.path.join(self.program, "vantor.ini"), "w") as f:
            f.write("[Anonymous]\nAllow=0\n[Setup]\nInstalled=1\n[StartUp]\nServiceTray=0\niPort=%d\n" % self.port)
        # The archive libraries are loaded from the program folder.
        build = os.path.dirname(os.path.abspath(vantor_binary()))
        for library in ("libzipdll.so", "libunzdll.so"):
            os.symlink(os.path.join(build, library), os.path.join(self.program, library))

    def __enter__(self):
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        self.port = probe.getsockname()[1]
        probe.close()
        self._write_fixtures()
        env = dict(os.environ, VANTOR_HOME=self.program, QT_QPA_PLATFORM="offscreen",
                   XDG_DATA_HOME=self.folder("data"), HOME=self.folder("user-home"),
                   XDG_CONFIG_HOME=self.folder("config"), XDG_RUNTIME_DIR=self.folder("runtime"))
        # Its own runtime folder: another instance found there would end this one.
        os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen([vantor_binary()], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)
        # Bounded: each round waits on the program's output (or its end) for at most
        # a tenth of a second, then tries the port once.
        for _ in range(300):
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=5).close()
                return self
            except OSError:
                pass
            ready, _, _ = select.select([self.process.stdout], [], [], 0.1)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 65536)
                self.output += chunk
                if not chunk and self.process.poll() is not None:
                    break
        self.__exit__(None, None, None)
        raise RuntimeError("vantor did not listen on port %d: %r" % (self.port, self.output[-2000:]))

    def __exit__(self, *exc):
        if self.process is not None:
            self.process.kill()
            try:
                rest, _ = self.process.communicate(timeout=10)
                self.output += rest or b""
            except subprocess.TimeoutExpired:
                pass
            self.process = None
        self.tmp.cleanup()
