"""SITE COPY, ZIP and UNZIP against a local user who swaps a folder of the served tree for a
link to a folder outside it (renameat2 with RENAME_EXCHANGE, in a loop on a thread of this
script) while the real program is at work: between the command's check and its act, and
while it walks the tree. For each command, many tries while the swapping goes on: nothing
outside is read into the served folders, written, made or deleted there, and no temporary
file is left; once the swapping stops, the command succeeds on the real folder.

Each row prints its tries, how many reached outside and how many succeeded (on standard
error), so that a run against another build of the program measures the same."""

import ctypes
import ctypes.util
import io
import os
import re
import sys
import threading
import time
import unittest
import zipfile

import vantorhost
from vantorhost import Vantor, login, reply, user_line

HOME = "C:\\ftp\\demo"
OUTSIDE = "C:\\outside"
SECRET = b"OUTSIDE-SECRET"
USERS = [user_line("demo", "demo", HOME, "rwxrwxrwrw", "11111111111", root="True")]
SETTINGS = {"Anonymous": {"Allow": "0"}, "StartUp": {"ServiceTray": "0"}}
# Each row stops after this many tries or this many seconds, whichever comes first.
TRIES = 150
SECONDS = 6.0
SWAP_SECONDS_BOUND = 60.0

AT_FDCWD = -100
RENAME_EXCHANGE = 2
SYS_RENAMEAT2 = {"x86_64": 316, "aarch64": 276}.get(os.uname().machine)
LIBC = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)


def exchange(a, b):
    """Swaps the two names in one step, as renameat2(RENAME_EXCHANGE) does."""
    a, b = os.fsencode(a), os.fsencode(b)
    if hasattr(LIBC, "renameat2"):
        result = LIBC.renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE)
    else:
        result = LIBC.syscall(SYS_RENAMEAT2, AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE)
    if result != 0:
        raise OSError(ctypes.get_errno(), "renameat2 %s %s" % (a, b))


class Swapper:
    """Within its block, swaps folder for a link to the outside and back as fast as it can,
    on a thread of its own; at the end folder is the real folder again."""

    def __init__(self, folder, outside):
        self.folder, self.link = folder, folder + ".swap"
        os.symlink(outside, self.link)
        self.done = threading.Event()
        self.swaps = 0
        self.thread = threading.Thread(target=self.swap)

    def swap(self):
        deadline = time.monotonic() + SWAP_SECONDS_BOUND
        while not self.done.is_set() and time.monotonic() < deadline:
            exchange(self.folder, self.link)
            self.swaps += 1

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()
        if os.path.islink(self.folder):
            exchange(self.folder, self.link)
        os.unlink(self.link)


def snapshot(folder):
    """Every entry below folder with its bytes (None for a folder), links not followed."""
    seen = {}
    for root, folders, files in os.walk(folder):
        for name in folders:
            seen[os.path.relpath(os.path.join(root, name), folder)] = None
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                seen[os.path.relpath(path, folder)] = f.read()
    return seen


def holds_secret(path):
    """Whether a copy (a file or a folder, links not followed) or an archive holds what lies
    outside."""
    if not os.path.lexists(path) or os.path.islink(path):
        return False
    if path.endswith(".zip"):
        try:
            with zipfile.ZipFile(path) as archive:
                return any(SECRET in archive.read(name) for name in archive.namelist())
        except zipfile.BadZipFile:
            return False
    if os.path.isfile(path):
        with open(path, "rb") as f:
            return SECRET in f.read()
    return any(SECRET in data for data in snapshot(path).values() if data)


# What each row swaps (beneath the home), the command of try i, and what a try that read the
# outside leaves in the served folder (None where the command reads nothing there).
ROWS = [
    ("SITE COPY tree (a source folder swapped)", "tree\\sub", lambda i: "SITE COPY tree copies/c%d" % i,
     lambda i: "copies\\c%d" % i),
    ("SITE COPY many dst/ (the target folder swapped)", "dst", lambda i: "SITE COPY many dst/c%d" % i, None),
    ("SITE ZIP LST:zsrc/inner.txt (the listed file's folder swapped)", "zsrc",
     lambda i: "SITE ZIP FIL:zips/z%d.zip DIR:/ LST:zsrc/inner.txt" % i, lambda i: "zips\\z%d.zip" % i),
    ("SITE ZIP FIL:zdst/... (the archive's folder swapped)", "zdst",
     lambda i: "SITE ZIP FIL:zdst/z%d.zip DIR:/ LST:small.txt" % i, None),
    ("SITE UNZIP DIR:/x (the extraction folder swapped)", "x", lambda i: "SITE UNZIP FIL:evil.zip DIR:/x LST:", None),
]

# Temporary files of the zip library (the archive's name and 8 letters) and of the unzip
# library.
TEMPORARY = re.compile(r"(^\.unz-|\.zip\.[a-z0-9]{8}$)")


class TreeRaces(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = Vantor(USERS, settings=SETTINGS)
        host = cls.host
        home = lambda name: HOME + "\\" + name
        for name in ("secret.txt", "victim.txt", "inner.txt", "small.txt"):
            host.put(OUTSIDE + "\\" + name, SECRET if name != "victim.txt" else b"victim")
        host.put(home("tree\\a.txt"), b"a")
        host.put(home("tree\\sub\\inner.txt"), b"inner")
        for number in range(30):
            host.put(home("many\\f%02d.txt" % number), b"file %d" % number)
        host.put(home("small.txt"), b"small")
        host.put(home("zsrc\\inner.txt"), b"inner")
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w") as archive:
            archive.writestr("victim.txt", b"from the archive " * 4096)
        host.put(home("evil.zip"), buffer.getvalue())
        for folder in ("dst", "zdst", "x", "copies", "zips"):
            host.mkdir(home(folder))
        host.start()
        cls.figures = []

    @classmethod
    def tearDownClass(cls):
        cls.host.stop_cleanly()
        for row in cls.figures:
            sys.stderr.write("%-66s tries %4d  reached outside %4d  succeeded %4d  swaps %d\n" % row)

    def run_row(self, name, swapped, command, leaked):
        host = self.host
        outside = host.path(OUTSIDE)
        before = snapshot(outside)
        ftp = login(host.port, "demo", "demo")
        tries = reached = succeeded = 0
        with Swapper(host.path(HOME + "\\" + swapped), outside) as swapper:
            deadline = time.monotonic() + SECONDS
            while tries < TRIES and time.monotonic() < deadline:
                answer = reply(ftp, command(tries))
                succeeded += answer.startswith("230")
                outside_now = snapshot(outside)
                read_in = leaked is not None and holds_secret(host.path(HOME + "\\" + leaked(tries)))
                if outside_now != before or read_in:
                    reached += 1
                    # Put the outside back, so that each try is judged on its own.
                    for entry in set(outside_now) - set(before):
                        path = os.path.join(outside, entry)
                        if os.path.isfile(path):
                            os.unlink(path)
                    for entry, data in before.items():
                        if data is not None and outside_now.get(entry) != data:
                            with open(os.path.join(outside, entry), "wb") as f:
                                f.write(data)
                tries += 1
        self.figures.append((name, tries, reached, succeeded, swapper.swaps))
        # With the real folder in place again, the command does its work.
        self.assertTrue(reply(ftp, command(tries)).startswith("230"), name)
        ftp.quit()
        left = [os.path.join(root, entry) for top in (host.path(HOME), outside) for root, folders, files in os.walk(top)
                for entry in folders + files if TEMPORARY.search(entry)]
        self.assertEqual(left, [], name)
        self.assertEqual(reached, 0, "%s: %d of %d tries reached outside" % (name, reached, tries))

    def test_copy_source(self):
        self.run_row(*ROWS[0])

    def test_copy_target(self):
        self.run_row(*ROWS[1])

    def test_zip_listed_file(self):
        self.run_row(*ROWS[2])

    def test_zip_archive_folder(self):
        self.run_row(*ROWS[3])

    def test_unzip_folder(self):
        self.run_row(*ROWS[4])


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
