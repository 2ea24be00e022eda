"""wget mirrors a folder tree from the engine through the test host, over passive and
active data connections (it lists each folder with LIST -a); the copy is compared with
the served tree file by file, byte for byte."""

import os
import subprocess
import unittest

import ftphost
from ftphost import FtpHost, assert_same_tree, make_tree

TIMEOUT = 120


class WgetMirror(unittest.TestCase):
    def test_mirror(self):
        with FtpHost(home_as_root=True) as host:
            served = host.path("tree")
            make_tree(served)
            for mode, options in [("passive", []), ("active", ["--no-passive-ftp"])]:
                down = os.path.join(host.tmp.name, "down-" + mode)
                result = subprocess.run(
                    ["wget", "--mirror", "--no-host-directories", "--tries=1", "--timeout=20", "--quiet",
                     *options, "--directory-prefix", down, "ftp://user:pw@127.0.0.1:%d/tree/" % host.port],
                    capture_output=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
                self.assertEqual(result.returncode, 0, (mode, result.stderr))
                # A mirror keeps wget's own copy of each listing beside the files.
                assert_same_tree(self, served, os.path.join(down, "tree"), ignore=[".listing"])


if __name__ == "__main__":
    ftphost.host_binary()
    unittest.main()
