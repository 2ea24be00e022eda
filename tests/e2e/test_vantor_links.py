"""Symbolic links in the served folders against the real program: every command acts
beneath the account folder its path lies in, and the rights are those of that folder. A
link out of that folder is refused for reading, writing, listing and entering, also through
SITE COPY, ZIP and UNZIP, a folder copied, an archive entry, and a shortcut's listing line,
and so is a link from the home into a virtual folder of the account; a link that stays
inside keeps working, and so do a home folder and a virtual folder that are links
themselves."""

import io
import os
import unittest
import zipfile

import vantorhost
from vantorhost import Vantor, dir_line, lnk_bytes, outcome, reply, retr, user_line

TIMEOUT = 30
USERS = [
    user_line("anonymous", "", "C:\\ftp\\pub", "r-----r---", root="True"),
    user_line("demo", "demo", "C:\\ftp\\demo", "rw----rw--", "11111111101", root="True"),
    # Reading, not writing, in its virtual folder; its home is not its root.
    user_line("carol", "pw", "C:\\ftp\\carol", "rw-r--rwr-", "11111111101"),
    # Its home and its virtual folder are links themselves.
    user_line("lena", "pw", "C:\\ftp\\lena", "rw-r--rwr-", root="True"),
]
DIRS = {"carol": [dir_line("C:\\pubv", "pubv")], "lena": [dir_line("C:\\vlink", "v")]}
SETTINGS = {"Anonymous": {"Allow": "1", "EmailPassword": "1"}, "StartUp": {"ServiceTray": "0"}}


class Links(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = Vantor(USERS, DIRS, SETTINGS)
        host = cls.host
        host.put("C:\\outside\\secret.txt", b"secret")
        host.put("C:\\outside2\\victim.txt", b"victim")
        host.put("C:\\ftp\\pub\\readme.txt", b"readme")
        host.put("C:\\ftp\\pub\\sub\\x.txt", b"x")
        host.put("C:\\ftp\\pub\\short.lnk", lnk_bytes("C:\\ftp\\pub\\etc\\secret.txt"))
        host.put("C:\\ftp\\pub\\inner.lnk", lnk_bytes("C:\\ftp\\pub\\in\\x.txt"))
        host.put("C:\\ftp\\demo\\hello.txt", b"hello")
        host.put("C:\\ftp\\demo\\sub\\inner.txt", b"inner")
        host.put("C:\\ftp\\demo\\tree\\a.txt", b"a")
        host.put("C:\\ftp\\carol\\c.txt", b"c")
        host.put("C:\\pubv\\v.txt", b"v")
        host.put("C:\\real\\lena\\l.txt", b"l")
        host.put("C:\\real\\v\\w.txt", b"w")
        links = {
            "C:\\ftp\\pub\\etc": "C:\\outside",
            "C:\\ftp\\pub\\in": "C:\\ftp\\pub\\sub",
            "C:\\ftp\\demo\\out": "C:\\outside2",
            "C:\\ftp\\demo\\in": "C:\\ftp\\demo\\sub",
            "C:\\ftp\\demo\\tree\\esc": "C:\\outside",
            "C:\\ftp\\demo\\evil.txt": "C:\\outside2\\victim.txt",
            "C:\\ftp\\carol\\tovirt": "C:\\pubv",
            "C:\\ftp\\carol\\toout": "C:\\outside",
            "C:\\pubv\\esc": "C:\\outside",
            "C:\\ftp\\lena": "C:\\real\\lena",
            "C:\\vlink": "C:\\real\\v",
        }
        for link, target in links.items():
            os.symlink(host.path(target), host.path(link))
        host.start()

    @classmethod
    def tearDownClass(cls):
        cls.host.__exit__(None, None, None)

    def login(self, name, password):
        ftp = vantorhost.login(self.host.port, name, password, TIMEOUT)
        self.addCleanup(ftp.close)
        return ftp

    def assertOutsideUntouched(self):
        self.assertEqual(sorted(os.listdir(self.host.path("C:\\outside"))), ["secret.txt"])
        self.assertEqual(sorted(os.listdir(self.host.path("C:\\outside2"))), ["victim.txt"])
        with open(self.host.path("C:\\outside2\\victim.txt"), "rb") as f:
            self.assertEqual(f.read(), b"victim")

    def test_anonymous_reads_nothing_through_a_link_out(self):
        ftp = self.login("anonymous", "guest@example.com")
        listed = lambda command: lambda: ftp.retrlines(command, lambda line: None)
        for command, call in {
            "RETR /etc/secret.txt": lambda: retr(ftp, "/etc/secret.txt"),
            "SIZE /etc/secret.txt": lambda: ftp.size("/etc/secret.txt"),
            "CWD /etc": lambda: ftp.cwd("/etc"),
            "LIST /etc": listed("LIST /etc"),
            "NLST /etc/": listed("NLST /etc/"),
            "RETR short.lnk": lambda: retr(ftp, "short.lnk"),
        }.items():
            self.assertIn(outcome(call), ("451", "500", "501", "550"), command)
        self.assertEqual(ftp.pwd(), "/")
        self.assertEqual(retr(ftp, "/in/x.txt"), b"x")
        self.assertEqual(retr(ftp, "inner.lnk"), b"x")
        # The shortcut through the link is listed as the file it is; the other shows where
        # it leads as the client sees it. No line names a folder of the server.
        lines = []
        ftp.retrlines("LIST", lines.append)
        shortcuts = sorted(line.split()[-1] for line in lines if ".lnk" in line)
        self.assertEqual(shortcuts, ["inner.lnk->/in/x.txt", "short.lnk"])
        self.assertFalse([line for line in lines if "outside" in line or "C:" in line], lines)

    def test_demo_writes_nothing_through_a_link_out(self):
        ftp = self.login("demo", "demo")
        ftp.sendcmd("SITE ZIP FIL:own.zip DIR:/ LST:hello.txt")
        for command, call in {
            "STOR out/planted.txt": lambda: ftp.storbinary("STOR out/planted.txt", io.BytesIO(b"planted")),
            "STOR evil.txt": lambda: ftp.storbinary("STOR evil.txt", io.BytesIO(b"over")),
            "MKD out/made": lambda: ftp.mkd("out/made"),
            "SITE COPY hello.txt out/copy.txt": lambda: ftp.sendcmd("SITE COPY hello.txt out/copy.txt"),
            "SITE COPY out/victim.txt got.txt": lambda: ftp.sendcmd("SITE COPY out/victim.txt got.txt"),
            "SITE ZIP FIL:out/a.zip": lambda: ftp.sendcmd("SITE ZIP FIL:out/a.zip DIR:/ LST:hello.txt"),
            "SITE ZIP DIR:/out": lambda: ftp.sendcmd("SITE ZIP FIL:b.zip DIR:/out LST:*"),
            "SITE ZIP LST:out/victim.txt": lambda: ftp.sendcmd("SITE ZIP FIL:c.zip DIR:/ LST:out/victim.txt"),
            "SITE UNZIP DIR:/out": lambda: ftp.sendcmd("SITE UNZIP FIL:own.zip DIR:/out LST:"),
            "SITE DELETE out/victim.txt": lambda: ftp.sendcmd("SITE DELETE out/victim.txt"),
            "SITE RENAME out/victim.txt": lambda: ftp.sendcmd("SITE RENAME out/victim.txt stolen.txt"),
            "RETR out/victim.txt": lambda: retr(ftp, "out/victim.txt"),
        }.items():
            self.assertIn(outcome(call), ("500", "501", "550"), command)
        self.assertOutsideUntouched()
        for name in ("copy.txt", "got.txt", "a.zip", "b.zip", "c.zip", "stolen.txt"):
            self.assertFalse(os.path.exists(self.host.path("C:\\ftp\\demo\\" + name)), name)

    def test_an_archive_entry_replaces_a_link_and_never_writes_through_it(self):
        ftp = self.login("demo", "demo")
        entry = self.host.path("C:\\ftp\\demo\\entry.txt")
        os.symlink(self.host.path("C:\\outside2\\victim.txt"), entry)
        with zipfile.ZipFile(self.host.path("C:\\ftp\\demo\\entry.zip"), "w") as archive:
            archive.writestr("entry.txt", b"from the archive")
        self.assertEqual(reply(ftp, "SITE UNZIP FIL:entry.zip DIR:/ LST:"), "230 SITE UNZIP command successful!")
        self.assertOutsideUntouched()
        self.assertFalse(os.path.islink(entry))
        self.assertEqual(retr(ftp, "entry.txt"), b"from the archive")

    def test_a_folder_copy_carries_a_link_as_a_link(self):
        ftp = self.login("demo", "demo")
        self.assertEqual(reply(ftp, "SITE COPY tree treecopy"), "230 SITE COPY command successful!")
        copied = self.host.path("C:\\ftp\\demo\\treecopy")
        self.assertEqual(sorted(os.listdir(copied)), ["a.txt", "esc"])
        self.assertTrue(os.path.islink(os.path.join(copied, "esc")))
        self.assertIn(outcome(lambda: retr(ftp, "treecopy/esc/secret.txt")), ("500", "501"))
        self.assertOutsideUntouched()

    def test_a_link_that_stays_inside_keeps_working(self):
        ftp = self.login("demo", "demo")
        self.assertEqual(retr(ftp, "in/inner.txt"), b"inner")
        ftp.storbinary("STOR in/new.txt", io.BytesIO(b"new"))
        with open(self.host.path("C:\\ftp\\demo\\sub\\new.txt"), "rb") as f:
            self.assertEqual(f.read(), b"new")
        self.assertEqual(reply(ftp, "SITE COPY in/inner.txt in/again.txt"), "230 SITE COPY command successful!")
        self.assertIn('"/in/"', ftp.cwd("in"))
        self.assertEqual(sorted(set(ftp.nlst()) - {".", ".."}), ["again.txt", "inner.txt", "new.txt"])

    def test_a_link_into_another_folder_of_the_account_leads_nowhere(self):
        ftp = self.login("carol", "pw")
        # Into the virtual folder from the home: refused, as a link out is; the virtual
        # folder is reached by its own name, with its own rights.
        listed = lambda command: lambda: ftp.retrlines(command, lambda line: None)
        for command, call in {
            "RETR tovirt/v.txt": lambda: retr(ftp, "tovirt/v.txt"),
            "CWD tovirt": lambda: ftp.cwd("tovirt"),
            "NLST tovirt/": listed("NLST tovirt/"),
            "STOR tovirt/up.txt": lambda: ftp.storbinary("STOR tovirt/up.txt", io.BytesIO(b"up")),
        }.items():
            self.assertIn(outcome(call), ("451", "500", "501", "550"), command)
        self.assertFalse(os.path.exists(self.host.path("C:\\pubv\\up.txt")))
        self.assertEqual(retr(ftp, "C:/pubv/v.txt"), b"v")
        # Out of both, from the home or from the virtual folder.
        listed = lambda command: lambda: ftp.retrlines(command, lambda line: None)
        for command, call in {
            "RETR toout/secret.txt": lambda: retr(ftp, "toout/secret.txt"),
            "CWD toout": lambda: ftp.cwd("toout"),
            "LIST toout/": listed("LIST toout/"),
            "RETR C:/pubv/esc/secret.txt": lambda: retr(ftp, "C:/pubv/esc/secret.txt"),
            "CWD <pubv>/esc": lambda: ftp.cwd("<pubv>/esc"),
            "SITE COPY C:/pubv/esc/secret.txt": lambda: ftp.sendcmd("SITE COPY C:/pubv/esc/secret.txt s.txt"),
        }.items():
            self.assertIn(outcome(call), ("451", "500", "501", "550"), command)
        self.assertEqual(ftp.pwd(), "C:/ftp/carol/")
        self.assertFalse(os.path.exists(self.host.path("C:\\ftp\\carol\\s.txt")))

    def test_a_home_and_a_virtual_folder_that_are_links_keep_working(self):
        ftp = self.login("lena", "pw")
        self.assertEqual(ftp.pwd(), "/")
        self.assertEqual(retr(ftp, "l.txt"), b"l")
        ftp.storbinary("STOR up.txt", io.BytesIO(b"up"))
        self.assertTrue(os.path.exists(self.host.path("C:\\real\\lena\\up.txt")))
        self.assertIn('"/<v>/"', ftp.cwd("/<v>"))
        self.assertEqual(retr(ftp, "w.txt"), b"w")
        self.assertEqual(outcome(lambda: ftp.storbinary("STOR up.txt", io.BytesIO(b"up"))), "500")
        # Shown by the names the client knows, never by where the links lead.
        self.assertEqual(ftp.cwd(".."), '250 CWD command successful. "/" is current directory.')
        self.assertIn("<v>", ftp.nlst())
        self.assertEqual(outcome(lambda: ftp.cwd("C:/real/lena")), "501")


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
