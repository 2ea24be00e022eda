"""rclone against the real program, reading ranges of a large file: each range starts with
REST (unless it starts at 0) and ends with rclone closing the data connection at the
range's end, which must be answered 426, as an ABOR is: rclone fails a range that ends in
any other reply.

One range at a time ("rclone cat --offset --count"), each range is byte for byte the
file's and rclone's exit status 0. rclone's default parallel download of a file above its
threshold (250 MiB) reads two or more ranges at once: exit status 0 and a copy byte for
byte the file. scripts/test fetches a current rclone for this (scripts/fetch-rclone);
rclone 1.60 (Debian 12's and 13's), used where that one could not be fetched, gets the 426
wrapped in a list of errors that its test for a range's normal end does not look into, so
it fails the download and stops the other ranges: of that one the test asks only that
nothing be reported but the 426 of a range it ended."""

import os
import re
import subprocess
import tempfile
import unittest

import ftphost
import vantorhost
from vantorhost import Vantor, user_line, wait_for

TIMEOUT = 240
BOB = [user_line("bob", "pw", "C:\\ftp\\bob", "rwx---rw--", root="True")]
SIZE = 256 * 1024 * 1024
EDGES = 4 * 1024 * 1024
CUT_SHORT = "426 Connection closed; transfer aborted."


def rclone_program():
    """The rclone that scripts/test fetched beside the program, else the installed one."""
    return vantorhost.rclone_programs()[-1]


class RcloneRanges(unittest.TestCase):
    def setUp(self):
        self.server = Vantor(BOB).start()
        self.local = tempfile.TemporaryDirectory()
        self.served = self.server.put("C:\\ftp\\bob\\big.bin", b"")
        # Random bytes around every multiple of 4 MiB show a range that is missing, cut
        # short or misplaced.
        ftphost.write_sparse_with_edges(self.served, SIZE, EDGES)
        config = os.path.join(self.local.name, "rclone.conf")
        open(config, "wb").close()
        self.command = [rclone_program(), "--config", config, "--cache-dir", os.path.join(self.local.name, "cache"),
                        "--retries", "1", "--low-level-retries", "1", "--timeout", "60s", "--contimeout", "20s"]
        password = self.rclone("obscure", "pw").stdout.decode().strip()
        self.remote = ":ftp,host=127.0.0.1,port=%d,user=bob,pass=%s:" % (self.server.port, password)

    def tearDown(self):
        self.local.cleanup()
        code = self.server.stop()
        self.assertEqual(code, 0, self.server.output.decode(errors="replace")[-3000:])

    def rclone(self, *args):
        return subprocess.run(self.command + list(args), capture_output=True, timeout=TIMEOUT,
                              stdin=subprocess.DEVNULL)

    def replies(self, code):
        return [line for line in self.server.run.lines if re.search(r" %d \S" % code, line)]

    def test_ranges_read_one_at_a_time(self):
        ranges = [(0, 65536), (EDGES - 5000, 10000), (SIZE // 2 - 100000, 200000)]
        with open(self.served, "rb") as f:
            for offset, count in ranges:
                result = self.rclone("cat", "--offset", str(offset), "--count", str(count), self.remote + "big.bin")
                self.assertEqual(result.returncode, 0, result.stderr)
                f.seek(offset)
                self.assertTrue(result.stdout == f.read(count), (offset, count))
        wait_for(lambda: len(self.replies(426)) == len(ranges), "a 426 for each range", 30)
        self.assertTrue(all(line.endswith(CUT_SHORT) for line in self.replies(426)), self.replies(426))
        self.assertEqual(self.replies(501), [])

    def test_a_parallel_download(self):
        down = os.path.join(self.local.name, "down")
        result = self.rclone("copy", self.remote + "big.bin", down)
        version = re.match(rb"rclone v(\d+)\.(\d+)", self.rclone("version").stdout)
        if tuple(map(int, version.groups())) > (1, 60):
            self.assertEqual(result.returncode, 0, result.stderr)
        if result.returncode == 0:
            self.assertTrue(ftphost.files_equal(self.served, os.path.join(down, "big.bin")))
        else:
            self.assertEqual(set(re.findall(rb"\t\* (.*)", result.stderr)), {CUT_SHORT.encode()}, result.stderr)
        # It was read in ranges: each but the last one ended by rclone.
        wait_for(lambda: self.replies(426), "a 426 for a range rclone ended", 30)
        self.assertTrue(all(line.endswith(CUT_SHORT) for line in self.replies(426)), self.replies(426))
        self.assertEqual(self.replies(501), [])


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
