"""lftp against the engine through the test host: it mirrors a folder tree down (listing
hidden entries with LIST -a) and back up, both trees compared file by file, byte for byte;
and it downloads in segments, ending each segment's transfer with ABOR."""

import os
import subprocess
import unittest

import ftphost
from ftphost import FtpHost, assert_same_tree, make_tree

TIMEOUT = 120


def lftp(port, script, debug=False):
    """Runs an lftp script; with debug, the dialogue goes to stderr ("---> " sent, "<--- "
    received)."""
    settings = "set net:max-retries 1; set net:timeout 20; set cmd:fail-exit yes; "
    return subprocess.run(["lftp", *(["-d"] if debug else []), "-u", "user,pw", "-p", str(port),
                           "-e", settings + script + "; quit", "127.0.0.1"],
                          capture_output=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)


class LftpMirror(unittest.TestCase):
    def test_mirror_down_and_up(self):
        with FtpHost(home_as_root=True) as host:
            served = host.path("tree")
            make_tree(served)
            # A name that begins with '*' is listed, so mirrored, as any other.
            with open(os.path.join(served, "*abc"), "wb") as f:
                f.write(b"star")
            down = os.path.join(host.tmp.name, "down")
            result = lftp(host.port, "set ftp:list-options -a; mirror tree %s" % down)
            self.assertEqual(result.returncode, 0, result.stderr)
            assert_same_tree(self, served, down)

            result = lftp(host.port, "mirror --reverse %s uploaded" % down)
            self.assertEqual(result.returncode, 0, result.stderr)
            assert_same_tree(self, down, host.path("uploaded"))

    def test_a_damaged_shortcut_is_listed_as_a_plain_file(self):
        # Anyone who may upload can leave one; the folder is still listed, the shortcut
        # as the plain file it is, and its download fails on its own.
        with FtpHost(home_as_root=True) as host:
            os.mkdir(host.path("links"))
            for name, data in (("damaged.lnk", b"plain text"), ("a.txt", b"a")):
                with open(host.path("links", name), "wb") as f:
                    f.write(data)
            result = lftp(host.port, "cls -l links/")
            self.assertEqual(result.returncode, 0, result.stderr)
            lines = result.stdout.decode().splitlines()
            self.assertEqual(len(lines), 2, lines)
            self.assertRegex(lines[1], r"^-rw-rw-rw- .* 10 .* links/damaged\.lnk$")
            result = lftp(host.port, "get links/damaged.lnk -o %s" % os.path.join(host.tmp.name, "got"))
            self.assertNotEqual(result.returncode, 0)
            self.assertIn(b"CO: Read error!", result.stderr)

    def test_segmented_download(self):
        # Each segment but the last is ended with ABOR behind the Telnet sync, whose last
        # byte goes as urgent data; the whole file comes back twice on one session. A
        # segment that has not begun when an earlier one reaches it is dropped, and the
        # earlier one reads on: the host holds every download after its first step until
        # the four segments run, so that each one ends where the next begins.
        with FtpHost(home_as_root=True, gather_downloads=4) as host:
            # Sparse for speed, with random bytes across the segments' edges, where a
            # misplaced block would show.
            served = host.path("big.bin")
            size = 256 * 1024 * 1024
            ftphost.write_sparse_with_edges(served, size, size // 4)
            copies = [os.path.join(host.tmp.name, name) for name in ("one.bin", "two.bin")]
            script = "; ".join("pget -n 4 big.bin -o %s" % copy for copy in copies)
            result = lftp(host.port, script + "; ls", debug=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            for copy in copies:
                self.assertTrue(ftphost.files_equal(served, copy), copy)
            self.assertIn(b"big.bin", result.stdout)
            dialogue = result.stderr.splitlines()
            # Four segments each time, and every one but the last ended with ABOR.
            self.assertEqual(dialogue.count(b"---> RETR big.bin"), 8)
            self.assertGreaterEqual(dialogue.count(b"---> ABOR"), 6)
            # Every ABOR was understood: a lost urgent byte made it "BOR", and lftp then had
            # to drop its connection for a command it could not get through.
            # (lftp drops a segment's connection once the transfer's final reply is in,
            # so not every 225 is read.)
            self.assertIn(b"<--- 225 ABOR command successful.", dialogue)
            self.assertFalse([line for line in dialogue if b"command not understood" in line and b"BOR" in line])


if __name__ == "__main__":
    ftphost.host_binary()
    unittest.main()
