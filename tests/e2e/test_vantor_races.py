"""Every command that names a path, against the real program, while a local user swaps a
served folder for a link to a folder outside and back (renameat2 with RENAME_EXCHANGE, in
a loop of its own) as fast as the system lets it: whenever the command meets the link, it
fails; nothing outside is read, written, listed, made, moved or deleted; and the command
still succeeds when it meets the real folder.

The table has one row per command: what it sends, and what it was given back (a listing,
a file, a size), which must never show the outside folder. One fixture for all rows: the
home "C:\\ftp\\bob" holds "r", the real folder, and "rl", the link to "C:\\outside"; the
swaps exchange the two names. Before each try the test puts both folders back as they
were (the real one through a descriptor of its own, wherever it lies then), and after it
compares the outside folder with what it was. Each row runs for ROW_SECONDS; the tries
that reached outside and those that succeeded are printed per row (VANTOR_RACES_MEASURE=1
prints them without failing, to measure a build that is not confined)."""

import ctypes
import io
import os
import socket
import sys
import threading
import time
import unittest

import vantorhost
from vantorhost import Vantor, retr, user_line

TIMEOUT = 30
ROW_SECONDS = float(os.environ.get("VANTOR_RACES_SECONDS", "2"))
MEASURE = os.environ.get("VANTOR_RACES_MEASURE") == "1"
BOB = user_line("bob", "pw", "C:\\ftp\\bob", "rw----rw--", site="00000110000", root="True")
RENAME_EXCHANGE = 2
AT_FDCWD = -100

INSIDE = {"victim.txt": b"inside", "inside-marker.txt": b"in"}
OUTSIDE = {"victim.txt": b"outside!!", "outside-marker.txt": b"out"}
FOLDERS = ("victimdir",)


def listing(ftp, command):
    lines = []
    ftp.retrlines(command, lines.append)
    return "\n".join(lines).encode()


def size_seen(ftp, path):
    # The outside victim is the only file of its size.
    return b"outside" if ftp.sendcmd("SIZE " + path) == "213 %d" % len(OUTSIDE["victim.txt"]) else b""


def entered(ftp):
    ftp.cwd("r")
    try:
        return listing(ftp, "NLST")
    finally:
        ftp.cwd("/")


# One row per command: its name, and what a try does (given a logged-in ftplib client), the
# bytes it got back. A refusal raises.
ROWS = [
    ("DELE", lambda ftp: ftp.sendcmd("DELE r/victim.txt").encode()),
    ("RMD", lambda ftp: ftp.sendcmd("RMD r/victimdir").encode()),
    ("MKD", lambda ftp: ftp.sendcmd("MKD r/made").encode()),
    ("RNFR/RNTO", lambda ftp: ftp.rename("r/victim.txt", "got.txt").encode()),
    ("SIZE", lambda ftp: size_seen(ftp, "r/victim.txt")),
    ("CWD", entered),
    ("LIST", lambda ftp: listing(ftp, "LIST r")),
    ("NLST", lambda ftp: listing(ftp, "NLST r")),
    ("RETR", lambda ftp: retr(ftp, "r/victim.txt")),
    ("STOR", lambda ftp: ftp.storbinary("STOR r/up.txt", io.BytesIO(b"up")).encode()),
    ("SITE DELETE", lambda ftp: ftp.sendcmd("SITE DELETE r/victim.txt").encode()),
    ("SITE RENAME", lambda ftp: ftp.sendcmd("SITE RENAME r/victim.txt got.txt").encode()),
]


class Swapper:
    """Within its block, exchanges two names again and again on a thread of its own."""

    def __init__(self, a, b):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.a, self.b = os.fsencode(a), os.fsencode(b)
        self.done = threading.Event()
        self.swaps = 0
        self.thread = threading.Thread(target=self.swap)

    def swap(self):
        while not self.done.is_set():
            if self.libc.renameat2(AT_FDCWD, self.a, AT_FDCWD, self.b, RENAME_EXCHANGE) != 0:
                raise OSError(ctypes.get_errno(), "renameat2")
            self.swaps += 1

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()


def put_back(folder, files):
    """Makes the folder (a descriptor) hold exactly files and the empty FOLDERS."""
    for name in os.listdir(folder):
        if name in files or name in FOLDERS:
            continue
        try:
            os.unlink(name, dir_fd=folder)
        except IsADirectoryError:
            os.rmdir(name, dir_fd=folder)
    for name, data in files.items():
        fd = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW, 0o644, dir_fd=folder)
        os.write(fd, data)
        os.close(fd)
    for name in FOLDERS:
        try:
            os.mkdir(name, dir_fd=folder)
        except FileExistsError:
            pass


def snapshot(folder):
    """The names in folder, with each file's bytes (None for a folder)."""
    seen = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isdir(path):
            seen[name] = None
        else:
            with open(path, "rb") as f:
                seen[name] = f.read()
    return seen


class Races(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Vantor([BOB])
        cls.outside = cls.server.path("C:\\outside")
        cls.home = cls.server.path("C:\\ftp\\bob")
        os.makedirs(cls.outside)
        os.makedirs(os.path.join(cls.home, "r"))
        os.symlink(cls.outside, os.path.join(cls.home, "rl"))
        cls.real = os.open(os.path.join(cls.home, "r"), os.O_RDONLY | os.O_DIRECTORY)
        cls.outside_fd = os.open(cls.outside, os.O_RDONLY | os.O_DIRECTORY)
        put_back(cls.outside_fd, OUTSIDE)
        cls.pristine = snapshot(cls.outside)
        cls.server.start()
        cls.results = {}

    @classmethod
    def tearDownClass(cls):
        os.close(cls.real)
        os.close(cls.outside_fd)
        for name, (tries, outside, successes) in cls.results.items():
            print("%-12s %5d tries, %5d reached outside, %5d succeeded" % (name, tries, outside, successes),
                  file=sys.stderr)
        cls.server.__exit__(None, None, None)

    def put_back(self):
        put_back(self.real, INSIDE)
        for name in os.listdir(self.home):
            if name not in ("r", "rl"):
                os.unlink(os.path.join(self.home, name))
        put_back(self.outside_fd, OUTSIDE)

    def race(self, name, command):
        ftp = vantorhost.login(self.server.port, "bob", "pw", TIMEOUT)
        self.addCleanup(ftp.close)
        tries = outside = successes = 0
        with Swapper(os.path.join(self.home, "r"), os.path.join(self.home, "rl")):
            deadline = time.monotonic() + ROW_SECONDS
            while time.monotonic() < deadline:
                self.put_back()
                seen = b""
                try:
                    seen = command(ftp)
                    successes += 1
                except vantorhost.ftplib.error_perm:
                    pass
                except vantorhost.ftplib.error_temp:
                    pass
                tries += 1
                if b"outside" in seen or snapshot(self.outside) != self.pristine:
                    outside += 1
        self.put_back()
        self.results[name] = (tries, outside, successes)
        if not MEASURE:
            self.assertEqual(outside, 0, "%s reached outside in %d of %d tries" % (name, outside, tries))
            self.assertGreater(successes, 0, "%s never succeeded in %d tries" % (name, tries))

    def test_a_listing_reads_the_folder_it_was_allowed_however_it_is_swapped_before_its_connection(self):
        # Swapped once, between the listing's "150" and its data connection: the listing
        # reads the folder that was checked, now under the link's name, never the outside.
        self.put_back()
        ftp = vantorhost.login(self.server.port, "bob", "pw", TIMEOUT)
        self.addCleanup(ftp.close)
        swap = Swapper(os.path.join(self.home, "r"), os.path.join(self.home, "rl"))
        for command in ("LIST r", "NLST r"):
            with self.subTest(command=command):
                address = vantorhost.ftplib.parse227(ftp.sendcmd("PASV"))
                ftp.putcmd(command)
                self.assertTrue(ftp.getresp().startswith("150"))
                self.assertEqual(swap.libc.renameat2(AT_FDCWD, swap.a, AT_FDCWD, swap.b, RENAME_EXCHANGE), 0)
                try:
                    with socket.create_connection(address, timeout=TIMEOUT) as data:
                        listed = b"".join(iter(lambda: data.recv(65536), b""))
                    self.assertTrue(ftp.voidresp().startswith("226"))
                finally:
                    swap.libc.renameat2(AT_FDCWD, swap.a, AT_FDCWD, swap.b, RENAME_EXCHANGE)
                self.assertIn(b"inside-marker.txt", listed)
                self.assertNotIn(b"outside-marker.txt", listed)

    def test_no_command_reaches_outside_through_a_folder_swapped_for_a_link(self):
        for name, command in ROWS:
            with self.subTest(command=name):
                self.race(name, command)


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
