"""rclone against the engine through the test host: it lists each folder by its path
without a closing slash ("LIST tree/a"), copies a tree down, syncs it onto a complete local
copy (where a listing that shows the folder instead of its contents would have it delete
the copy) and syncs it back up; every tree is compared file by file, byte for byte."""

import os
import shutil
import subprocess
import unittest

import ftphost
from ftphost import FtpHost, assert_same_tree, make_tree

TIMEOUT = 120


class Rclone(unittest.TestCase):
    def rclone(self, *args):
        result = subprocess.run(["rclone", "--config", self.config, "--cache-dir", self.cache, "--retries", "1",
                                 "--low-level-retries", "1", "--timeout", "20s", "--contimeout", "20s", *args],
                                capture_output=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, (args, result.stderr))
        return result.stdout.decode()

    def test_copy_and_sync_both_ways(self):
        with FtpHost(home_as_root=True) as host:
            self.config = os.path.join(host.tmp.name, "rclone.conf")
            open(self.config, "wb").close()
            self.cache = os.path.join(host.tmp.name, "rclone-cache")
            password = self.rclone("obscure", "pw").strip()
            remote = ":ftp,host=127.0.0.1,port=%d,user=user,pass=%s:" % (host.port, password)
            served = host.path("tree")
            # Hidden entries are left out: rclone lists without -a, so they are not shown.
            make_tree(served, hidden=False)

            self.assertEqual(sorted(self.rclone("lsf", "--recursive", remote + "tree").split()),
                             ["a/", "a/b/", "a/b/c/", "a/b/c/deep.bin", "a/notes.txt", "empty-dir/", "empty.txt",
                              "random.bin"])
            down = os.path.join(host.tmp.name, "down")
            self.rclone("copy", "--create-empty-src-dirs", remote + "tree", down)
            assert_same_tree(self, served, down)

            local = os.path.join(host.tmp.name, "local")
            shutil.copytree(served, local)
            self.rclone("sync", "--create-empty-src-dirs", remote + "tree", local)
            assert_same_tree(self, served, local)

            self.rclone("sync", "--create-empty-src-dirs", local, remote + "uploaded")
            assert_same_tree(self, local, host.path("uploaded"))


if __name__ == "__main__":
    ftphost.host_binary()
    unittest.main()
