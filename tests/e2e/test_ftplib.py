"""Python's ftplib (and a raw control socket where ftplib would hide the bytes) against
the engine through the test host: every command with its reply, restarts both ways,
ABOR during a download, QUIT behind a long queue, pipelined commands, data-connection
theft and bounce attempts, failed starts of a transfer, home-folder escapes (also through
shortcuts), listings with options, and transfers past 4 GiB."""

import ftplib
import io
import os
import re
import shutil
import socket
import threading
import unittest

import ftphost
from ftphost import FtpHost, StreamComparer
from vantorhost import drop_downloads, lnk_bytes

TIMEOUT = 30


def reply(ftp, command):
    """Sends a command and returns its reply line, whatever its code."""
    ftp.putcmd(command)
    return ftp.getmultiline()


class RecordingFTP(ftplib.FTP):
    """Keeps every reply line, also the ones ftplib only checks by code."""

    def __init__(self):
        super().__init__()
        self.replies = []

    def getmultiline(self):
        line = super().getmultiline()
        self.replies.append(line)
        return line


def login(port):
    ftp = RecordingFTP()
    ftp.connect("127.0.0.1", port, timeout=TIMEOUT)
    ftp.login("user", "secret")
    return ftp


def retrieve(ftp, command, rest=None):
    data = bytearray()
    ftp.retrbinary(command, data.extend, rest=rest)
    return bytes(data)


class RawControl:
    """A control connection read line by line, for replies that ftplib would hide."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
        self.buffer = b""

    def line(self):
        while b"\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError(self.buffer)
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line.decode("latin-1")

    def send(self, data):
        self.sock.sendall(data)

    def until_eof(self):
        while True:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                return self.buffer
            self.buffer += chunk

    def close(self):
        self.sock.close()


class LoggedInCase(unittest.TestCase):
    """One host for the class (home shown as root), a logged-in client for each test."""

    @classmethod
    def setUpClass(cls):
        cls.host = FtpHost(home_as_root=True).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.host.__exit__(None, None, None)

    def setUp(self):
        self.ftp = login(self.host.port)

    def tearDown(self):
        if self.ftp.sock is None:
            return
        try:
            self.ftp.quit()
        except (ftplib.Error, OSError, EOFError):
            self.ftp.close()


class CommandReplies(LoggedInCase):
    """Each of the 24 commands with the reply texts that clients see."""

    def test_login_dialogue(self):
        raw = RawControl(self.host.port)
        try:
            self.assertEqual(raw.line(), "220 Orvane FTP Server ready.")
            for command, expected in [
                (b"PASS early", "503 Login with USER first."),
                (b"CWD /", "530 Please login with USER and PASS."),
                (b"NOOP no login needed", "200 Ok. Parameter was 'no login needed'."),
                (b"USER  alice ", "331 Password required for alice."),
                (b"PASS pw", "230 User alice logged in."),
                (b"XMKD x", "500 'XMKD': command not understood."),
                (b"  syst", "215 UNIX Type: L8 Pellmoor"),
                (b"QUIT", "221 Goodbye."),
            ]:
                raw.send(command + b"\r\n")
                self.assertEqual(raw.line(), expected, command)
            self.assertEqual(raw.until_eof(), b"")
        finally:
            raw.close()

    def test_folder_commands(self):
        # Paths as the client sees them: below its root, never the folders above it.
        made = "/docs"
        cases = [
            ("PWD", '257 "/" is current directory.'),
            ("XPWD", '257 "/" is current directory.'),
            ("MKD docs", "257 '%s': directory created." % made),
            ("MKD docs", "550 '%s': file or directory already exists." % made),
            ("MKD", "501 Syntax error in parameter."),
            ("CWD docs", '250 CWD command successful. "/docs/" is current directory.'),
            ("XPWD", '257 "/docs/" is current directory.'),
            ("CDUP", '250 CWD command successful. "/" is current directory.'),
            ("CDUP", '250 CWD command successful. "/" is current directory.'),
            ("CWD ./docs", "501 CWD failed. Cannot accept relative path using dot notation"),
            ("RMD docs", "250 '%s': directory removed." % made),
            ("RMD docs", "550 '%s': no such directory." % made),
            ("RMD", "501 Syntax error in parameter."),
        ]
        for command, expected in cases:
            self.assertEqual(reply(self.ftp, command), expected, command)

    def test_file_commands(self):
        with open(self.host.path("f.txt"), "wb") as f:
            f.write(b"12345")
        f_path, g_path = "/f.txt", "/g.txt"
        cases = [
            ("TYPE I", "200 Type set to I."),
            ("TYPE i", "200 Type set to i."),
            ("TYPE L 8", "500 'TYPE L 8': command not understood."),
            ("TYPE A", "200 Type set to A."),
            ("SIZE f.txt", "213 5"),
            ("SIZE", "501 Syntax error in parameter."),
            ("SIZE nothing", "550 Command failed: Cannot open file /nothing."),
            ("REST 100", "350 REST supported. Ready to resume at byte offset 100."),
            ("REST 0", "350 REST supported. Ready to resume at byte offset 0."),
            ("REST -1", "501 Required byte offset parameter bad or missing."),
            ("REST abc", "501 Syntax error in parameter: 'abc' is not a valid integer value."),
            ("RNFR", "501 Syntax error is parameter."),
            ("RNFR none", "550 '/none': no such file or directory."),
            ("RNTO", "501 Syntax error in parameter."),
            ("RNFR f.txt", "350 File exists, ready for destination name."),
            ("RNTO g.txt", "250 File '%s' renamed to '%s'." % (f_path, g_path)),
            # Every RNTO uses its RNFR up, and a failed RNFR or a new login leaves none.
            ("RNTO h.txt", "550 '': no such file or directory."),
            ("RNFR g.txt", "350 File exists, ready for destination name."),
            ("RNFR none", "550 '/none': no such file or directory."),
            ("RNTO h.txt", "550 '': no such file or directory."),
            ("RNFR g.txt", "350 File exists, ready for destination name."),
            ("RNTO", "501 Syntax error in parameter."),
            ("RNTO h.txt", "550 '': no such file or directory."),
            ("RNFR g.txt", "350 File exists, ready for destination name."),
            ("RNTO C:/outside.txt", "501 Cannot accept path outside home folder"),
            ("RNTO h.txt", "550 '': no such file or directory."),
            ("RNFR g.txt", "350 File exists, ready for destination name."),
            ("USER again", "331 Password required for again."),
            ("PASS pw", "230 User again logged in."),
            ("RNTO h.txt", "550 '': no such file or directory."),
            ("DELE", "501 Syntax error in parameter."),
            ("DELE g.txt", "250 File '%s' deleted." % g_path),
            ("DELE g.txt", "550 '%s': no such file or directory." % g_path),
            ("ABOR", "225 ABOR command successful."),
            ("NOOP", "200 Ok. Parameter was ''."),
        ]
        for command, expected in cases:
            self.assertEqual(reply(self.ftp, command), expected, command)

    def test_port_accepts_only_the_clients_own_address_and_unprivileged_ports(self):
        cases = [
            ("PORT 127,0,0,1,4,1", "200 Port command successful."),
            ("PORT 127,0,0,1,0,21", "501 Invalid PORT command."),
            ("PORT 127,0,0,2,4,1", "501 Invalid PORT command."),
            ("PORT 10,0,0,1,4,1", "501 Invalid PORT command."),
            ("PORT 127,0,0,1,256,1", "501 Invalid PORT command."),
            ("PORT 127,0,0,1,4,1000", "501 Invalid PORT command."),
            ("PORT 1,2,x", "501 Invalid PORT command."),
            ("PORT 127,0,0,1,4,0,7,7", "501 Invalid PORT command."),
            ("PORT 127,0,0,1,4,1,", "501 Invalid PORT command."),
            ("PORT 127,0,0,1,200", "501 Invalid PORT command."),
            ("PORT 127,0,0,1,4,", "501 Invalid PORT command."),
            ("PORT 127,,0,1,4,1", "501 Invalid PORT command."),
            ("PORT", "501 Invalid PORT command."),
            ("PORT 127, 0 ,0,1,4,1 ", "200 Port command successful."),
        ]
        for command, expected in cases:
            self.assertEqual(reply(self.ftp, command), expected, command)

    def test_pasv_and_transfer_replies(self):
        pasv = reply(self.ftp, "PASV")
        self.assertRegex(pasv, r"^227 Entering Passive Mode \(127,0,0,1,\d+,\d+\)\.$")
        with open(self.host.path("t.bin"), "wb") as f:
            f.write(b"data")
        self.ftp.voidcmd("TYPE I")
        conn = self.ftp.transfercmd("RETR t.bin")
        self.assertEqual(self.ftp.lastresp, "150")
        self.assertEqual(conn.recv(100), b"data")
        conn.close()
        self.assertEqual(self.ftp.getmultiline(), "226 File sent ok")
        conn = self.ftp.transfercmd("STOR u.bin")
        conn.sendall(b"up")
        conn.close()
        self.assertEqual(self.ftp.getmultiline(), "226 File received ok")
        lines = []
        self.ftp.retrlines("LIST", lines.append)
        self.assertTrue(any(re.match(r"^-rw-rw-rw-   1 ftp      ftp            2 \w\w\w \d\d \d\d:\d\d u\.bin$", l)
                            for l in lines), lines)
        self.assertIn("t.bin", self.ftp.nlst())
        self.assertEqual([r for r in self.ftp.replies if r[:3] in ("150", "226")], [
            "150 Opening data connection for t.bin.", "226 File sent ok",
            "150 Opening data connection for u.bin.", "226 File received ok",
            "150 Opening data connection for directory list.", "226 File sent ok",
            "150 Opening data connection for directory list.", "226 File sent ok"])
        self.assertEqual(self.ftp.nlst("nothing*"), ["/nothing* not found"])
        conn = self.ftp.transfercmd("RETR nothing")
        self.assertEqual(conn.recv(100), b"")
        conn.close()
        self.assertEqual(self.ftp.getmultiline(),
                         "501 Cannot RETR. Cannot open file /nothing")
        self.assertEqual(self.ftp.quit(), "221 Goodbye.")

    def test_home_folder_cannot_be_left(self):
        with open(self.host.path("inside.txt"), "wb") as f:
            f.write(b"in")
        cases = [
            ("CWD ..", '250 CWD command successful. "/" is current directory.'),
            ("CWD /..", '250 CWD command successful. "/" is current directory.'),
            ("CWD C:\\", "501 CWD failed. Cannot accept path outside home folder"),
            # Under the home, where no such folder is to be entered.
            ("CWD \\\\server\\share", "501 CWD failed. '/server/share/': The system cannot find the path specified"),
            ("CWD /", '250 CWD command successful. "/" is current directory.'),
            ("SIZE ../../../inside.txt", "213 2"),
            ("SIZE /../inside.txt", "213 2"),
            ("SIZE C:/etc/passwd", "501 Cannot accept path outside home folder"),
            ("DELE C:\\etc\\hostname", "501 Cannot accept path outside home folder"),
            ("RNFR C:/etc/hostname", "501 Cannot accept path outside home folder"),
            ("MKD C:\\x", "550 'Cannot accept path outside home folder': can't create directory."),
            ("PWD", '257 "/" is current directory.'),
        ]
        for command, expected in cases:
            self.assertEqual(reply(self.ftp, command), expected, command)
        self.assertEqual(retrieve(self.ftp, "RETR ../../inside.txt"), b"in")
        with self.assertRaises(ftplib.error_temp) as refused:
            self.ftp.retrlines("LIST C:/", lambda line: None)
        self.assertEqual(str(refused.exception), "451 Failed: Cannot accept path outside home folder.")

    def test_shortcuts_lead_nowhere_outside_the_home(self):
        outside = os.path.join(self.host.tmp.name, "outside.txt")
        with open(outside, "wb") as f:
            f.write(b"secret")
        outside_windows = "C:" + outside.replace("/", "\\")
        os.mkdir(self.host.path("links"))
        try:
            with open(self.host.path("links", "own.txt"), "wb") as f:
                f.write(b"own")
            self.ftp.cwd("links")
            self.ftp.storbinary("STOR own.lnk", io.BytesIO(lnk_bytes(self.host.windows_path("links", "own.txt"))))
            self.assertEqual(retrieve(self.ftp, "RETR own.lnk"), b"own")
            self.ftp.storbinary("STOR out.lnk", io.BytesIO(lnk_bytes(outside_windows)))
            with self.assertRaises(ftplib.error_perm) as refused:
                retrieve(self.ftp, "RETR out.lnk")
            self.assertEqual(str(refused.exception), "501 Cannot RETR. Cannot accept path outside home folder")
            # Anyone who may upload can plant a damaged shortcut too. Neither it nor the one
            # that leads out denies the folder's listing, or tells where it would lead.
            self.ftp.storbinary("STOR damaged.lnk", io.BytesIO(b"plain text"))
            with self.assertRaises(ftplib.error_perm) as refused:
                retrieve(self.ftp, "RETR damaged.lnk")
            self.assertEqual(str(refused.exception), "501 Cannot RETR. CO: Read error!")
            lines = []
            self.ftp.retrlines("LIST", lines.append)
            listed = {line[54:].split("->")[0]: (line[:10], line[54:]) for line in lines}
            self.assertEqual(listed["damaged.lnk"], ("-rw-rw-rw-", "damaged.lnk"))
            self.assertEqual(listed["out.lnk"], ("-rw-rw-rw-", "out.lnk"))
            self.assertEqual(listed["own.lnk"], ("-rw-rw-rw-", "own.lnk->/links/own.txt"))
            self.assertEqual(self.ftp.nlst(), [".", "..", "damaged.lnk", "out.lnk", "own.lnk", "own.txt"])
            self.assertEqual(reply(self.ftp, "CWD out.lnk->" + outside_windows),
                             "501 CWD failed. Cannot accept path outside home folder")
        finally:
            self.ftp.cwd("/")
            shutil.rmtree(self.host.path("links"))

    def test_listings_of_a_folder_with_or_without_options(self):
        os.makedirs(self.host.path("tree", "sub"))
        # A name may begin with '*': every listing shows it, as "*" and "*.*" match it.
        for name in ("a.txt", ".hidden", "*abc", os.path.join("sub", "b.txt")):
            with open(self.host.path("tree", name), "wb") as f:
                f.write(b"x")
        visible = ["*abc", ".", "..", "a.txt", "sub"]
        everything = ["*abc", ".", "..", ".hidden", "a.txt", "sub"]

        def names(command):
            lines = []
            self.ftp.retrlines(command, lines.append)
            return sorted(line.split()[-1] for line in lines)

        try:
            for command, expected in [
                ("LIST tree", visible), ("LIST tree/", visible), ("NLST tree", everything), ("NLST tree/", everything),
                ("LIST -a tree", everything), ("LIST -la tree", everything), ("NLST -a tree", everything),
                ("LIST -l tree", visible), ("LIST -l -R tree/sub", [".", "..", "b.txt"]),
                ("NLST tree/a.txt", ["a.txt"]), ("LIST tree/*.txt", ["a.txt"]), ("LIST tree/*abc", ["*abc"]),
                ("NLST tree/*.*", everything), ("NLST tree/*", everything),
            ]:
                self.assertEqual(names(command), expected, command)
            self.ftp.cwd("tree")
            self.assertEqual(names("LIST -a"), everything)
            self.assertEqual(names("LIST -l"), visible)
            # A list of names holds every entry; only LIST hides the hidden ones.
            self.assertEqual(names("NLST"), everything)
        finally:
            self.ftp.cwd("/")
            shutil.rmtree(self.host.path("tree"))


class TransfersAndSessions(LoggedInCase):
    """Byte-exact transfers, restarts, aborts and the connection's end."""

    def test_round_trips_passive_and_active(self):
        for passive in (True, False):
            self.ftp.set_pasv(passive)
            for name, size in [("empty.bin", 0), ("random.bin", 1024 * 1024)]:
                local = os.path.join(self.host.tmp.name, name)
                data = ftphost.write_random(local, size, seed=size + passive)
                with open(local, "rb") as f:
                    self.ftp.storbinary("STOR " + name, f)
                self.assertTrue(ftphost.files_equal(local, self.host.path(name)), (name, passive))
                self.assertEqual(retrieve(self.ftp, "RETR " + name), data, (name, passive))
                os.remove(local)
        self.ftp.set_pasv(True)

    def test_restart_in_both_directions(self):
        local = os.path.join(self.host.tmp.name, "whole.bin")
        data = ftphost.write_random(local, 300000, seed=7)
        with open(self.host.path("part.bin"), "wb") as f:
            f.write(data[:123456])
        with open(local, "rb") as f:
            f.seek(123456)
            self.ftp.storbinary("STOR part.bin", f, rest=123456)
        self.assertTrue(ftphost.files_equal(local, self.host.path("part.bin")))
        self.assertEqual(retrieve(self.ftp, "RETR part.bin", rest=200000), data[200000:])
        # The offset served one transfer only.
        self.assertEqual(retrieve(self.ftp, "RETR part.bin"), data)
        # An offset of 0 (as clients send it to probe for restarts) undoes an earlier one,
        # both ways: the download starts at the first byte, the upload replaces the file.
        self.assertEqual(reply(self.ftp, "REST 1000"), "350 REST supported. Ready to resume at byte offset 1000.")
        self.assertEqual(retrieve(self.ftp, "RETR part.bin", rest=0), data)
        with open(local, "rb") as f:
            f.seek(250000)
            self.ftp.sendcmd("REST 1000")
            self.ftp.storbinary("STOR part.bin", f, rest=0)
        with open(self.host.path("part.bin"), "rb") as f:
            self.assertEqual(f.read(), data[250000:])

    def test_abort_during_a_large_download(self):
        with open(self.host.path("large.bin"), "wb") as f:
            f.truncate(256 * 1024 * 1024)
        self.ftp.voidcmd("TYPE I")
        for _ in range(2):
            conn = self.ftp.transfercmd("RETR large.bin")
            self.assertGreater(len(conn.recv(65536)), 0)
            # ftplib sends ABOR as urgent data: the final reply of the download first,
            # which its abort() takes only as 426, 225 or 226, then the one to ABOR.
            self.assertEqual(self.ftp.abort(), "426 Connection closed; ABORT requested by client.")
            self.assertEqual(self.ftp.getline(), "225 ABOR command successful.")
            conn.close()
            self.assertEqual(reply(self.ftp, "NOOP after"), "200 Ok. Parameter was 'after'.")
        os.remove(self.host.path("large.bin"))

    def test_a_failed_start_leaves_the_next_transfer_free(self):
        with open(self.host.path("free.txt"), "wb") as f:
            f.write(b"free")
        self.ftp.voidcmd("TYPE I")
        no_address = "Cannot convert host address ''"
        # No PORT yet, or only a refused one, and no PASV: no data connection can be made.
        for command, expected in [
            ("RETR free.txt", "501 Cannot RETR. SetAddr: %s" % no_address),
            ("LIST", "451 Failed: SetAddr: %s." % no_address),
            ("NLST", "451 Failed: SetAddr: %s." % no_address),
            ("STOR new.txt", "501 Cannot STOR. SetAddr: %s" % no_address),
            ("PORT 127,0,0,1,0,21", "501 Invalid PORT command."),
            ("RETR free.txt", "501 Cannot RETR. SetAddr: %s" % no_address),
        ]:
            self.assertEqual(reply(self.ftp, command), expected, command)
        self.assertEqual(retrieve(self.ftp, "RETR free.txt"), b"free")
        self.assertEqual(reply(self.ftp, "STOR new.txt"), "501 Cannot STOR. SetAddr: %s" % no_address)
        self.ftp.set_pasv(False)
        try:
            self.assertEqual(retrieve(self.ftp, "RETR free.txt"), b"free")
            # A PORT after a PASV that no transfer took: the server connects, as asked last.
            self.assertRegex(reply(self.ftp, "PASV"), r"^227 ")
            self.assertEqual(retrieve(self.ftp, "RETR free.txt"), b"free")
        finally:
            self.ftp.set_pasv(True)
        self.assertFalse(os.path.exists(self.host.path("new.txt")))

    def test_a_start_that_waits_for_its_connection_is_given_up_without_touching_its_file(self):
        keep = self.host.path("keep.txt")
        with open(keep, "wb") as f:
            f.write(b"keep me")
        self.ftp.voidcmd("TYPE I")
        for command, final in [("STOR keep.txt", "426 Connection closed; Data connection never opened."),
                               ("RETR keep.txt", "501 Cannot RETR. Data connection never opened")]:
            self.assertRegex(reply(self.ftp, "PASV"), r"^227 ")
            self.assertEqual(reply(self.ftp, command), "150 Opening data connection for keep.txt.")
            # A new PASV closes the listener that no client came to.
            self.assertEqual(reply(self.ftp, "PASV"), final, command)
            self.assertRegex(self.ftp.getmultiline(), r"^227 ")
            # So does ABOR.
            self.assertEqual(reply(self.ftp, command), "150 Opening data connection for keep.txt.")
            self.assertEqual(reply(self.ftp, "ABOR"), "426 Connection closed; ABORT requested by client.")
            self.assertEqual(self.ftp.getmultiline(), "225 ABOR command successful.")
            with open(keep, "rb") as f:
                self.assertEqual(f.read(), b"keep me", command)
        self.assertEqual(retrieve(self.ftp, "RETR keep.txt"), b"keep me")
        self.ftp.storbinary("STOR keep.txt", io.BytesIO(b"replaced"))
        with open(keep, "rb") as f:
            self.assertEqual(f.read(), b"replaced")

    def test_transfer_command_during_a_transfer_is_refused(self):
        # A second transfer command used to take over the running one's path: its close
        # then created (emptied) the second command's file with the first one's bytes.
        victim = self.host.path("victim.txt")
        big = ftphost.write_random(self.host.path("big.bin"), 8 * 1024 * 1024, seed=3)
        self.ftp.voidcmd("TYPE I")
        for running, second in [("STOR up.bin", "RETR victim.txt"), ("STOR up.bin", "STOR victim.txt"),
                                ("RETR big.bin", "STOR victim.txt"), ("RETR big.bin", "LIST"),
                                ("STOR up.bin", "NLST"), ("STOR up.bin", "PASV"),
                                ("RETR big.bin", "PORT 127,0,0,1,200,10")]:
            with open(victim, "wb") as f:
                f.write(b"keep me")
            conn = self.ftp.transfercmd(running)
            if running.startswith("STOR"):
                conn.sendall(b"HEAD" * 1000)
            self.assertEqual(reply(self.ftp, second), "425 Transfer already in progress.", (running, second))
            if running.startswith("STOR"):
                conn.sendall(b"TAIL")
                conn.close()
                self.assertEqual(self.ftp.getmultiline(), "226 File received ok")
                with open(self.host.path("up.bin"), "rb") as f:
                    self.assertEqual(f.read(), b"HEAD" * 1000 + b"TAIL")
            else:
                received = bytearray()
                while True:
                    chunk = conn.recv(1 << 20)
                    if not chunk:
                        break
                    received += chunk
                conn.close()
                self.assertEqual(self.ftp.getmultiline(), "226 File sent ok")
                self.assertEqual(bytes(received), big)
            with open(victim, "rb") as f:
                self.assertEqual(f.read(), b"keep me", (running, second))
        # A passive start still waiting for its connection counts as a running transfer.
        fields = re.search(r"\((.*)\)", reply(self.ftp, "PASV")).group(1).split(",")
        self.assertEqual(reply(self.ftp, "STOR late.bin"), "150 Opening data connection for late.bin.")
        self.assertEqual(reply(self.ftp, "RETR victim.txt"), "425 Transfer already in progress.")
        conn = socket.create_connection(("127.0.0.1", int(fields[4]) * 256 + int(fields[5])), timeout=TIMEOUT)
        conn.sendall(b"late")
        conn.close()
        self.assertEqual(self.ftp.getmultiline(), "226 File received ok")
        with open(self.host.path("late.bin"), "rb") as f:
            self.assertEqual(f.read(), b"late")
        self.assertEqual(retrieve(self.ftp, "RETR victim.txt"), b"keep me")
        # ABOR ends a start whose connection never comes: no file, and PASV works again.
        reply(self.ftp, "PASV")
        self.assertEqual(reply(self.ftp, "STOR never.bin"), "150 Opening data connection for never.bin.")
        self.assertEqual(reply(self.ftp, "ABOR"), "426 Connection closed; ABORT requested by client.")
        self.assertEqual(self.ftp.getmultiline(), "225 ABOR command successful.")
        self.assertFalse(os.path.exists(self.host.path("never.bin")))
        self.assertTrue(reply(self.ftp, "PASV").startswith("227 "))
        os.remove(self.host.path("big.bin"))

    def test_quit_waits_for_a_long_queued_reply(self):
        raw = RawControl(self.host.port)
        try:
            raw.line()
            raw.send(b"USER u\r\nPASS p\r\n")
            raw.line(), raw.line()
            param = "x" * 1900
            count = 3000
            # The replies are read while the lines go: the server reads no more lines while
            # the replies it has queued wait, so a client that only sends would wait for ever.
            sender = threading.Thread(
                target=raw.send, args=(("NOOP %s\r\n" % param).encode() * count + b"QUIT\r\n",))
            sender.start()
            lines = raw.until_eof().split(b"\r\n")
            sender.join(TIMEOUT)
        finally:
            raw.close()
        expected = ("200 Ok. Parameter was '%s'." % param).encode()
        self.assertEqual(lines[:count], [expected] * count)
        self.assertEqual(lines[count:], [b"221 Goodbye.", b""])

    def test_two_commands_in_one_packet_and_an_overlong_line(self):
        raw = RawControl(self.host.port)
        try:
            raw.line()
            raw.send(b"NOOP one\r\nSYST\r\n")
            self.assertEqual(raw.line(), "200 Ok. Parameter was 'one'.")
            self.assertEqual(raw.line(), "530 Please login with USER and PASS.")
            raw.send(b"NOOP " + b"y" * 5000 + b"\r\nNOOP two\r\n")
            self.assertEqual(raw.line(), "500 Command line too long.")
            self.assertEqual(raw.line(), "200 Ok. Parameter was 'two'.")
            raw.send(b"\xff\xf4\xff\xf2NOOP a\xff\xffb\r\n")
            self.assertEqual(raw.line(), "200 Ok. Parameter was 'a\xffb'.")
            # The Telnet sync as clients send it before ABOR: IAC IP, then IAC DM with the
            # DM as urgent data. Read out of line, the DM would leave its IAC to eat a letter.
            raw.send(b"\xff\xf4")
            raw.sock.send(b"\xff\xf2", socket.MSG_OOB)
            raw.send(b"NOOP sync\r\n")
            self.assertEqual(raw.line(), "200 Ok. Parameter was 'sync'.")
        finally:
            raw.close()

    def test_passive_connection_is_taken_only_from_the_client(self):
        with open(self.host.path("mine.txt"), "wb") as f:
            f.write(b"mine")
        self.ftp.voidcmd("TYPE I")
        fields = re.search(r"\((.*)\)", reply(self.ftp, "PASV")).group(1).split(",")
        port = int(fields[4]) * 256 + int(fields[5])
        thief = socket.socket()
        thief.settimeout(TIMEOUT)
        try:
            thief.bind(("127.0.0.2", 0))
            thief.connect(("127.0.0.1", port))
            try:
                self.assertEqual(thief.recv(10), b"")
            except ConnectionResetError:
                pass
        finally:
            thief.close()
        conn = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
        self.assertEqual(reply(self.ftp, "RETR mine.txt"), "150 Opening data connection for mine.txt.")
        received = b""
        while True:
            chunk = conn.recv(100)
            if not chunk:
                break
            received += chunk
        conn.close()
        self.assertEqual(received, b"mine")
        self.assertEqual(self.ftp.getmultiline(), "226 File sent ok")

    def test_transfers_past_4_gib(self):
        big = self.host.path("big.bin")
        ftphost.write_big_sparse(big)
        self.assertEqual(reply(self.ftp, "SIZE big.bin"), "213 %d" % ftphost.BIG_SIZE)
        # The whole file, compared as it arrives.
        comparer = StreamComparer(big)
        self.ftp.retrbinary("RETR big.bin", comparer.feed, blocksize=1 << 20)
        self.assertEqual(comparer.count, ftphost.BIG_SIZE)
        self.assertTrue(comparer.finish())
        # A restart past 4 GiB.
        offset = 2 ** 32 - 2
        self.assertEqual(retrieve(self.ftp, "RETR big.bin", rest=offset), b"4GiB" + b"\0" * (ftphost.BIG_SIZE - offset - 8) + b"TAIL")
        # An upload resumed past 4 GiB: the server's file stays sparse.
        tail = ftphost.BIG_SIZE - 5000
        with open(big, "rb") as f:
            f.seek(tail)
            expected_tail = f.read()
            f.seek(tail)
            self.ftp.storbinary("STOR copy.bin", f, rest=tail)
        copy = self.host.path("copy.bin")
        self.assertEqual(os.path.getsize(copy), ftphost.BIG_SIZE)
        self.assertLess(os.stat(copy).st_blocks * 512, 1 << 20)
        with open(copy, "rb") as f:
            f.seek(tail - 4)
            self.assertEqual(f.read(), b"\0" * 4 + expected_tail)
        os.remove(copy)
        os.remove(big)


class DroppedDownloads(unittest.TestCase):
    """Clients that hang up on a download half way, each in its own manner: the host's
    next send meets a reset or a broken pipe, and it goes on serving (it would end with
    the broken-pipe signal's status, which the host's end reports)."""

    def test_the_host_outlives_clients_that_drop_their_downloads(self):
        with FtpHost() as host:
            with open(host.path("large.bin"), "wb") as f:
                f.truncate(64 * 1024 * 1024)
            drop_downloads(lambda: login(host.port), "large.bin")
            ftp = login(host.port)
            self.assertEqual(reply(ftp, "NOOP still"), "200 Ok. Parameter was 'still'.")
            ftp.quit()


if __name__ == "__main__":
    ftphost.host_binary()
    unittest.main()
