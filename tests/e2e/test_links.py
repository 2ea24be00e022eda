"""Symbolic links in the served folder against the engine alone, through the test host with
its home shown as the client's root: a link that leads out of the home is refused for
reading, writing, listing and entering, as a path that leaves it; a link that stays inside
keeps working; and a link put in the way between the command and its data connection
(which the client chooses when to open) reaches nothing either."""

import ftplib
import io
import os
import socket
import unittest

import ftphost
from ftphost import FtpHost
from vantorhost import outcome, retr

TIMEOUT = 30


class Links(unittest.TestCase):
    def setUp(self):
        self.host = FtpHost(home_as_root=True).__enter__()
        self.addCleanup(self.host.__exit__, None, None, None)
        self.outside = os.path.join(self.host.tmp.name, "outside")
        os.mkdir(self.outside)
        self.write(os.path.join(self.outside, "secret.txt"), b"secret")
        os.mkdir(self.host.path("sub"))
        self.write(self.host.path("sub", "inner.txt"), b"inner")
        os.symlink(self.outside, self.host.path("etc"))
        os.symlink(self.host.path("sub"), self.host.path("in"))
        os.symlink(os.path.join(self.outside, "secret.txt"), self.host.path("secret-link.txt"))
        self.ftp = ftplib.FTP()
        self.ftp.connect("127.0.0.1", self.host.port, timeout=TIMEOUT)
        self.addCleanup(self.ftp.close)
        self.ftp.login("user", "secret")

    @staticmethod
    def write(path, data):
        with open(path, "wb") as f:
            f.write(data)

    def outside_names(self):
        return sorted(os.listdir(self.outside))

    def test_a_link_out_of_the_home_is_refused_for_everything(self):
        ftp = self.ftp
        listed = lambda command: lambda: ftp.retrlines(command, lambda line: None)
        refusals = {
            "RETR /etc/secret.txt": lambda: retr(ftp, "/etc/secret.txt"),
            "RETR etc/../etc/secret.txt": lambda: retr(ftp, "etc/../etc/secret.txt"),
            "RETR secret-link.txt": lambda: retr(ftp, "secret-link.txt"),
            "SIZE /etc/secret.txt": lambda: ftp.size("/etc/secret.txt"),
            "CWD /etc": lambda: ftp.cwd("/etc"),
            "CWD etc/": lambda: ftp.cwd("etc/"),
            "LIST /etc": listed("LIST /etc"),
            "NLST etc/": listed("NLST etc/"),
            "LIST etc/secret.txt": listed("LIST etc/secret.txt"),
            "STOR /etc/planted.txt": lambda: ftp.storbinary("STOR /etc/planted.txt", io.BytesIO(b"planted")),
            "STOR secret-link.txt": lambda: ftp.storbinary("STOR secret-link.txt", io.BytesIO(b"over")),
            "MKD /etc/made": lambda: ftp.mkd("/etc/made"),
            "DELE /etc/secret.txt": lambda: ftp.delete("/etc/secret.txt"),
            "RNFR /etc/secret.txt": lambda: ftp.sendcmd("RNFR /etc/secret.txt"),
        }
        for command, call in refusals.items():
            self.assertIn(outcome(call), ("451", "501", "550"), command)
        self.assertEqual(ftp.pwd(), "/")
        self.assertEqual(self.outside_names(), ["secret.txt"])
        with open(os.path.join(self.outside, "secret.txt"), "rb") as f:
            self.assertEqual(f.read(), b"secret")

    def test_a_link_that_stays_inside_keeps_working(self):
        ftp = self.ftp
        self.assertEqual(retr(ftp, "/in/inner.txt"), b"inner")
        ftp.storbinary("STOR in/new.txt", io.BytesIO(b"new"))
        with open(self.host.path("sub", "new.txt"), "rb") as f:
            self.assertEqual(f.read(), b"new")
        self.assertIn('"/in/"', ftp.cwd("in"))
        self.assertEqual(sorted(set(ftp.nlst()) - {".", ".."}), ["inner.txt", "new.txt"])
        self.assertEqual(ftp.size("inner.txt"), 5)
        ftp.cwd("/")
        # The listing names the link and nothing of where it leads.
        lines = []
        ftp.retrlines("LIST", lines.append)
        self.assertFalse([line for line in lines if self.outside in line or self.host.tmp.name in line], lines)

    def passive_start(self, command):
        """Sends command after PASV and returns the data port once its 150 came."""
        ftp = self.ftp
        ftp.voidcmd("TYPE I")
        host, port = ftplib.parse227(ftp.sendcmd("PASV"))
        ftp.putcmd(command)
        self.assertTrue(ftp.getresp().startswith("150"), command)
        return host, port

    def swap_for_link(self, folder):
        """Folder (of the home) replaced by a link to the outside folder."""
        os.rename(self.host.path(folder), self.host.path(folder + "-was"))
        os.symlink(self.outside, self.host.path(folder))

    def test_a_link_put_in_the_way_before_the_data_connection_reaches_nothing(self):
        os.mkdir(self.host.path("docs"))
        self.write(self.host.path("docs", "secret.txt"), b"inside")
        address = self.passive_start("RETR docs/secret.txt")
        self.swap_for_link("docs")
        with socket.create_connection(address, timeout=TIMEOUT) as data:
            received = b"".join(iter(lambda: data.recv(65536), b""))
        self.assertEqual(received, b"")
        self.assertIn(outcome(self.ftp.getresp), ("426", "501", "550"))

        os.rename(self.host.path("docs-was"), self.host.path("docs2"))
        address = self.passive_start("STOR docs2/planted.txt")
        self.swap_for_link("docs2")
        with socket.create_connection(address, timeout=TIMEOUT) as data:
            data.sendall(b"planted")
        self.assertIn(outcome(self.ftp.getresp), ("426", "501", "550"))
        self.assertEqual(self.outside_names(), ["secret.txt"])
        self.assertEqual(retr(self.ftp, "docs2-was/secret.txt"), b"inside")


if __name__ == "__main__":
    ftphost.host_binary()
    unittest.main()
