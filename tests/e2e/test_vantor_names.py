"""Names that begin or end with blanks, against the real program: one blank separates a
command from its argument, and everything after it is the name, so "STOR  a" (two blanks)
writes the file " a" and never touches "a". lftp mirrors a folder holding "dup.txt",
" dup.txt" and "dup.txt " up and back down, each file byte for byte; and the commands that
name a file or folder act on the one named, blanks and all. Names that begin with "."
are left out of listings without -a, and are made, removed and entered like any other:
lftp removes a tree with such folders in it, and "..." is a name too."""

import ftplib
import io
import os
import subprocess
import tempfile
import unittest

import ftphost
import vantorhost
from vantorhost import Vantor, retr, user_line

TIMEOUT = 60
BOB = user_line("bob", "pw", "C:\\ftp\\bob", "rwx---rw--", site="00000010000", root="True")
NAMES = {"dup.txt": b"no blank\n", " dup.txt": b"a leading blank\n", "dup.txt ": b"a trailing blank\n",
         "  dup.txt": b"two leading blanks\n"}


def lftp(port, script):
    settings = "set net:max-retries 1; set net:timeout 20; set cmd:fail-exit yes; "
    return subprocess.run(["lftp", "-u", "bob,pw", "-p", str(port), "-e", settings + script + "; quit", "127.0.0.1"],
                          capture_output=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)


class NamesWithBlanks(unittest.TestCase):
    def setUp(self):
        self.server = Vantor([BOB])
        self.server.mkdir("C:\\ftp\\bob")
        self.server.start()
        self.local = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.local.cleanup()
        self.assertEqual(self.server.stop(), 0, self.server.output.decode(errors="replace")[-3000:])

    def served(self, *parts):
        return self.server.path("C:\\ftp\\bob\\" + "\\".join(parts))

    def test_lftp_mirrors_each_name_up_and_down(self):
        up = os.path.join(self.local.name, "up")
        os.mkdir(up)
        for name, data in NAMES.items():
            with open(os.path.join(up, name), "wb") as f:
                f.write(data)
        result = lftp(self.server.port, "mirror -R --no-perms %s mirrored" % up)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(self.served("mirrored"))), sorted(NAMES))
        for name, data in NAMES.items():
            with open(self.served("mirrored", name), "rb") as f:
                self.assertEqual(f.read(), data, repr(name))

        down = os.path.join(self.local.name, "down")
        result = lftp(self.server.port, "mirror mirrored %s" % down)
        self.assertEqual(result.returncode, 0, result.stderr)
        ftphost.assert_same_tree(self, up, down)

    def test_each_command_acts_on_the_name_with_its_blanks(self):
        os.makedirs(self.served("sub"))
        ftp = vantorhost.login(self.server.port, "bob", "pw")
        try:
            ftp.storbinary("STOR precious.txt", io.BytesIO(b"precious"))
            ftp.storbinary("STOR  precious.txt", io.BytesIO(b"other"))
            self.assertEqual(retr(ftp, "precious.txt"), b"precious")
            self.assertEqual(retr(ftp, " precious.txt"), b"other")
            self.assertEqual(ftp.sendcmd("SIZE  precious.txt"), "213 5")
            ftp.sendcmd("DELE  precious.txt")
            self.assertEqual(sorted(os.listdir(self.served())), ["precious.txt", "sub"])

            # A folder " sub" is no "sub": it is refused while it does not exist.
            with self.assertRaises(ftplib.error_perm):
                ftp.cwd(" sub")
            ftp.mkd(" sub")
            self.assertEqual(ftp.sendcmd("CWD  sub"), '250 CWD command successful. "/ sub/" is current directory.')
            ftp.cwd("/")

            ftp.sendcmd("RNFR precious.txt")
            ftp.sendcmd("RNTO  precious.txt ")
            self.assertEqual(sorted(os.listdir(self.served())), [" precious.txt ", " sub", "sub"])
            self.assertEqual(sorted(ftp.nlst()), [" precious.txt ", " sub", ".", "..", "sub"])
            # SITE takes a name with blanks in quotes, as it stands.
            self.assertEqual(ftp.sendcmd('SITE RENAME " precious.txt " "  x "'),
                             "230 SITE RENAME command successful!")
            self.assertEqual(sorted(os.listdir(self.served())), ["  x ", " sub", "sub"])
        finally:
            ftp.close()


class NamesWithADot(unittest.TestCase):
    def setUp(self):
        self.server = Vantor([BOB])
        self.server.mkdir("C:\\ftp\\bob")
        self.server.start()

    def tearDown(self):
        self.assertEqual(self.server.stop(), 0, self.server.output.decode(errors="replace")[-3000:])

    def served(self, *parts):
        return self.server.path("C:\\ftp\\bob\\" + "\\".join(parts))

    def test_folders_with_a_dot_in_front_are_made_entered_and_removed(self):
        ftp = vantorhost.login(self.server.port, "bob", "pw")
        try:
            for name in (".hid", "..."):
                self.assertTrue(ftp.sendcmd("MKD " + name).startswith("257 "), name)
                self.assertTrue(ftp.sendcmd("CWD " + name).startswith("250 "), name)
                ftp.cwd("/")
                listed = []
                ftp.retrlines("LIST", listed.append)
                self.assertFalse([line for line in listed if line.endswith(" " + name)], listed)
                self.assertIn(name, ftp.nlst())
                self.assertTrue(ftp.sendcmd("RMD " + name).startswith("250 "), name)
                self.assertFalse(os.path.lexists(self.served(name)), name)
        finally:
            ftp.close()

    def test_lftp_removes_a_tree_with_dot_folders(self):
        for folder in ("tree/.git/objects", "tree/a/.cache", "tree/..."):
            os.makedirs(self.served(*folder.split("/")))
        with open(self.served("tree", ".git", "objects", "x"), "wb") as f:
            f.write(b"x")
        result = lftp(self.server.port, "set ftp:list-options -a; rm -r tree")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.listdir(self.served()), [])


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
