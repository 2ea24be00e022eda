"""Virtual folders against the real program: the "<alias>" entries belong to the listing of
the home folder itself, whichever folder the client is in, and to no other listing, and an
alias is entered only where it is listed. rclone lists by path without changing folder and
recurses into every folder it is shown; its recursive listing (the installed rclone and the
newer one that scripts/test fetches) ends, exit status 0, with exactly the entries that are
there, for an account whose home is shown as its root ("<pub>") and for one shown the real
folders ("<pub>->C:\\data\\pub"). A virtual folder that the account may not enter (no right
to read other folders) is listed nowhere, so that a walk of the tree finds only what it may
read."""

import ftplib
import os
import subprocess
import tempfile
import unittest

import vantorhost
from vantorhost import Vantor, dir_line, user_line

TIMEOUT = 60
USERS = [user_line("bob", "pw", "C:\\ftp\\bob", "r-xr-xrw--", root="True"),
         user_line("ann", "pw", "C:\\ftp\\ann", "r-xr-xrw--", root="False"),
         user_line("cat", "pw", "C:\\ftp\\cat", "r-x---rw--", root="True")]
DIRS = {login: [dir_line("C:\\data\\pub", "pub")] for login in ("bob", "ann", "cat")}
HOME_ENTRIES = ["a.txt", "sub/", "sub/b.txt", "sub/deeper/", "sub/deeper/c.txt", "link.lnk"]
PUB_ENTRIES = ["", "inner/", "p.txt", "inner/q.txt"]


class VirtualFolders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Vantor(USERS, dirs=DIRS)
        for home in ("C:\\ftp\\bob", "C:\\ftp\\ann", "C:\\ftp\\cat"):
            for name in ("a.txt", "sub\\b.txt", "sub\\deeper\\c.txt"):
                cls.server.put(home + "\\" + name, name.encode())
            cls.server.put(home + "\\link.lnk", vantorhost.lnk_bytes("C:\\data\\pub\\p.txt"))
        cls.server.put("C:\\data\\pub\\p.txt", b"p")
        cls.server.put("C:\\data\\pub\\inner\\q.txt", b"q")
        cls.server.start()
        cls.local = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.local.cleanup()
        code = cls.server.stop()
        if code != 0:
            raise AssertionError("vantor ended with %r:\n%s" % (code, cls.server.output.decode(errors="replace")))

    def listing(self, ftp, command):
        lines = []
        ftp.retrlines(command, lines.append)
        return lines

    def aliases(self, ftp, command):
        return [line for line in self.listing(ftp, command) if "<pub>" in line]

    def test_rclone_lists_each_account_recursively_and_ends(self):
        config = os.path.join(self.local.name, "rclone.conf")
        open(config, "wb").close()
        for program in vantorhost.rclone_programs():
            command = [program, "--config", config, "--cache-dir", os.path.join(self.local.name, "cache"),
                       "--retries", "1", "--low-level-retries", "1", "--timeout", "20s", "--contimeout", "20s"]
            password = subprocess.run(command + ["obscure", "pw"], capture_output=True, check=True,
                                      timeout=TIMEOUT).stdout.decode().strip()
            for login, pub in (("bob", "<pub>/"), ("ann", "<pub>->C:\\data\\pub/"), ("cat", None)):
                remote = ":ftp,host=127.0.0.1,port=%d,user=%s,pass=%s:" % (self.server.port, login, password)
                result = subprocess.run(command + ["lsf", "-R", remote], capture_output=True, timeout=TIMEOUT,
                                        stdin=subprocess.DEVNULL)
                self.assertEqual(result.returncode, 0, (program, login, result.stderr))
                pub_entries = [pub + entry for entry in PUB_ENTRIES] if pub else []
                self.assertEqual(sorted(result.stdout.decode().splitlines()), sorted(HOME_ENTRIES + pub_entries),
                                 (program, login))

    def test_only_the_home_folders_own_listing_shows_the_alias(self):
        ftp = vantorhost.login(self.server.port, "bob", "pw")
        try:
            for command in ("LIST", "LIST /", "LIST -a", "LIST ../.."):
                self.assertEqual(len(self.aliases(ftp, command)), 1, command)
            self.assertEqual(self.listing(ftp, "NLST")[-1], "<pub>")
            for command in ("LIST sub", "LIST sub/", "LIST a.txt", "LIST link.lnk", "LIST *.txt", "LIST /<pub>",
                            "NLST sub"):
                self.assertEqual(self.aliases(ftp, command), [], command)
            ftp.cwd("/sub")
            self.assertEqual(self.aliases(ftp, "LIST"), [])
            self.assertEqual(len(self.aliases(ftp, "LIST /")), 1)
            self.assertEqual(len(self.aliases(ftp, "LIST ..")), 1)
            # Entered where it is listed, and nowhere else.
            for path in ("/sub/<pub>", "<pub>", "deeper/<pub>"):
                with self.assertRaises(ftplib.error_perm, msg=path) as refused:
                    ftp.cwd(path)
                self.assertEqual(str(refused.exception), "501 CWD failed. No permission")
            self.assertEqual(ftp.pwd(), "/sub/")
            ftp.cwd("/<pub>/inner")
            self.assertEqual(ftp.pwd(), "/<pub>/inner/")
            self.assertEqual(self.aliases(ftp, "LIST"), [])
        finally:
            ftp.close()

    def test_an_account_shown_the_real_folders(self):
        ftp = vantorhost.login(self.server.port, "ann", "pw")
        try:
            self.assertEqual([line[-len("<pub>->C:\\data\\pub"):] for line in self.aliases(ftp, "LIST")],
                             ["<pub>->C:\\data\\pub"])
            self.assertEqual(self.aliases(ftp, "LIST sub"), [])
            self.assertEqual(self.listing(ftp, "NLST <pub>->C:\\data\\pub"), [".", "..", "inner", "p.txt"])
            with self.assertRaises(ftplib.error_perm):
                ftp.cwd("sub/<pub>")
            ftp.cwd("sub")
            self.assertEqual(len(self.aliases(ftp, "LIST C:/ftp/ann")), 1)
            ftp.cwd("C:/ftp/ann/<pub>")
            self.assertEqual(ftp.pwd(), "C:/data/pub/")
        finally:
            ftp.close()

    def test_a_folder_the_account_may_not_enter_is_not_listed(self):
        ftp = vantorhost.login(self.server.port, "cat", "pw")
        try:
            for command in ("LIST", "LIST -a", "NLST", "LIST /"):
                self.assertEqual(self.aliases(ftp, command), [], command)
            self.assertIn("a.txt", self.listing(ftp, "NLST"))
            with self.assertRaises(ftplib.error_perm) as refused:
                ftp.cwd("/<pub>")
            self.assertEqual(str(refused.exception), "501 CWD failed. No permission")
        finally:
            ftp.close()


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
