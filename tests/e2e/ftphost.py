"""Starts the FTP test host on a port the system picks over a temporary home folder, and
the small file fixtures that the client tests move around and compare."""

import filecmp
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading

# Sizes of the sparse fixture: just over 4 GiB, with marked bytes at the edges that
# 32-bit counters and offsets would get wrong.
BIG_SIZE = 4 * 1024 ** 3 + 4097
BIG_MARKS = {0: b"HEAD", 2 ** 31 - 2: b"2GiB", 2 ** 32 - 2: b"4GiB", BIG_SIZE - 4: b"TAIL"}

HOST_BINARY = None


def host_binary():
    global HOST_BINARY
    if HOST_BINARY is None:
        HOST_BINARY = os.environ.get("FTP_TEST_HOST") or sys.argv.pop(1)
    return HOST_BINARY


class FtpHost:
    """The host process; stopped (by its own id) and its home removed on exit. A host that
    does not end cleanly (exit code 0) fails the test."""

    def __init__(self, home_as_root=True, gather_downloads=0):
        self.home_as_root = home_as_root
        self.gather_downloads = gather_downloads
        self.tmp = tempfile.TemporaryDirectory(prefix="vantor-e2e-")
        self.home = os.path.join(self.tmp.name, "home")
        os.mkdir(self.home)
        self.process = None
        self.port = None
        self.stderr = b""

    def __enter__(self):
        args = [host_binary(), "--port", "0", "--home", self.home]
        if self.home_as_root:
            args.append("--home-as-root")
        if self.gather_downloads:
            args += ["--gather-downloads", str(self.gather_downloads)]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = [b""]
        reader = threading.Thread(target=lambda: line.__setitem__(0, self.process.stdout.readline()))
        reader.start()
        reader.join(20)
        text = line[0].decode().strip()
        if not text.startswith("listening on "):
            self.__exit__(None, None, None)
            raise RuntimeError("test host did not start: %r" % text)
        self.port = int(text.split()[2])
        return self

    def __exit__(self, exc_type, *exc):
        code = None
        if self.process is not None:
            # Ended as a session ends it: the host frees everything and ends with 0, or
            # with a sanitizer's report.
            self.process.send_signal(signal.SIGTERM)
            try:
                _, self.stderr = self.process.communicate(timeout=20)
                code = self.process.returncode
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.communicate(timeout=10)
            self.process = None
        self.tmp.cleanup()
        if exc_type is None and code != 0:
            raise AssertionError("test host ended with %r:\n%s" % (code, self.stderr.decode(errors="replace")))

    def path(self, *parts):
        return os.path.join(self.home, *parts)

    def windows_path(self, *parts):
        """The path as the engine names it in its replies (drive C: is the root)."""
        return "C:" + self.path(*parts).replace("/", "\\")


def write_random(path, size, seed=1):
    data = random.Random(seed).randbytes(size)
    with open(path, "wb") as f:
        f.write(data)
    return data


def write_big_sparse(path):
    """A file of BIG_SIZE bytes that takes a few blocks on disk."""
    with open(path, "wb") as f:
        f.truncate(BIG_SIZE)
        for offset, mark in BIG_MARKS.items():
            f.seek(offset)
            f.write(mark)


def write_sparse_with_edges(path, size, every, seed=5):
    """A sparse file of size bytes that takes few blocks on disk, with 8 KiB of random bytes
    around each multiple of every (the first and the last at the file's ends): where
    clients split a download into ranges, so that a range placed wrong, cut short or never
    fetched shows in the copy."""
    noise = random.Random(seed)
    with open(path, "wb") as f:
        f.truncate(size)
        for edge in range(0, size + 1, every):
            f.seek(max(0, min(size - 8192, edge - 4096)))
            f.write(noise.randbytes(8192))


class StreamComparer:
    """Compares bytes as they arrive with a file, from an offset on, without keeping
    them: fed block by block, it remembers the first difference."""

    def __init__(self, path, offset=0):
        self.file = open(path, "rb")
        self.file.seek(offset)
        self.count = 0
        self.mismatch_at = None

    def feed(self, block):
        expected = self.file.read(len(block))
        if self.mismatch_at is None and expected != block:
            self.mismatch_at = self.count
        self.count += len(block)

    def finish(self):
        """True when everything matched and the file has no bytes left."""
        rest = self.file.read(1)
        self.file.close()
        return self.mismatch_at is None and rest == b""


def files_equal(a, b, block=1 << 20):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(block), fb.read(block)
            if x != y:
                return False
            if not x:
                return True


def make_tree(root, hidden=True):
    """A folder tree for the recursive clients: nested and empty folders, an empty file,
    text with both line ends, random bytes, and (unless hidden is false) hidden entries,
    which a client sees only through LIST -a."""
    os.makedirs(os.path.join(root, "a", "b", "c"))
    os.makedirs(os.path.join(root, "empty-dir"))
    open(os.path.join(root, "empty.txt"), "wb").close()
    write_random(os.path.join(root, "random.bin"), 1024 * 1024, seed=3)
    write_random(os.path.join(root, "a", "b", "c", "deep.bin"), 5000, seed=4)
    with open(os.path.join(root, "a", "notes.txt"), "wb") as f:
        f.write(b"line one\r\nline two\n")
    if hidden:
        os.makedirs(os.path.join(root, "a", ".hidden-dir"))
        with open(os.path.join(root, "a", ".hidden-dir", "inside.txt"), "wb") as f:
            f.write(b"in a hidden folder")
        with open(os.path.join(root, ".profile"), "wb") as f:
            f.write(b"hidden file")


def assert_same_tree(test, left, right, ignore=()):
    """Both trees hold the same names, and the same bytes in each file."""
    comparison = filecmp.dircmp(left, right, ignore=list(ignore))
    test.assertEqual((comparison.left_only, comparison.right_only, comparison.funny_files),
                     ([], [], []), (left, right))
    for name in comparison.common_files:
        test.assertTrue(files_equal(os.path.join(left, name), os.path.join(right, name)), name)
    for name in comparison.common_dirs:
        assert_same_tree(test, os.path.join(left, name), os.path.join(right, name), ignore)
