"""lftp mirrors a folder tree down from the engine and back up to it, through the test
host; both trees are compared file by file, byte for byte."""

import filecmp
import os
import subprocess
import unittest

import ftphost
from ftphost import FtpHost

TIMEOUT = 120


def lftp(port, script):
    settings = "set net:max-retries 1; set net:timeout 20; set cmd:fail-exit yes; "
    return subprocess.run(["lftp", "-u", "user,pw", "-p", str(port), "-e", settings + script + "; quit",
                           "127.0.0.1"], capture_output=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)


def make_tree(root):
    os.makedirs(os.path.join(root, "a", "b", "c"))
    os.makedirs(os.path.join(root, "empty-dir"))
    open(os.path.join(root, "empty.txt"), "wb").close()
    ftphost.write_random(os.path.join(root, "random.bin"), 1024 * 1024, seed=3)
    ftphost.write_random(os.path.join(root, "a", "b", "c", "deep.bin"), 5000, seed=4)
    with open(os.path.join(root, "a", "notes.txt"), "wb") as f:
        f.write(b"line one\r\nline two\n")


def assert_same_tree(test, left, right):
    comparison = filecmp.dircmp(left, right)
    test.assertEqual((comparison.left_only, comparison.right_only, comparison.funny_files),
                     ([], [], []), (left, right))
    for name in comparison.common_files:
        test.assertTrue(ftphost.files_equal(os.path.join(left, name), os.path.join(right, name)), name)
    for name in comparison.common_dirs:
        assert_same_tree(test, os.path.join(left, name), os.path.join(right, name))


class LftpMirror(unittest.TestCase):
    def test_mirror_down_and_up(self):
        with FtpHost(home_as_root=True) as host:
            served = host.path("tree")
            make_tree(served)
            down = os.path.join(host.tmp.name, "down")
            result = lftp(host.port, "mirror tree %s" % down)
            self.assertEqual(result.returncode, 0, result.stderr)
            assert_same_tree(self, served, down)

            result = lftp(host.port, "mirror --reverse %s uploaded" % down)
            self.assertEqual(result.returncode, 0, result.stderr)
            assert_same_tree(self, down, host.path("uploaded"))


if __name__ == "__main__":
    ftphost.host_binary()
    unittest.main()
