"""The real program's counts and files that outlast it, headless: "FileCount.log" counts only
transfers that start, one line per file whatever the command's spelling of it, and is whole
on disk after SIGTERM; rewritten files keep their permissions; and a standard output that
nobody reads never holds the server."""

import fcntl
import ftplib
import io
import os
import select
import signal
import stat
import subprocess
import termios
import time
import unittest

import vantorhost
from vantorhost import READY, Vantor, retr, user_line, wait_for

TIMEOUT = 20
BOB = user_line("bob", "pw", "C:\\ftp\\bob", "rw----rw--", site="11100000001")


def connect(server, timeout=TIMEOUT):
    return vantorhost.login(server.port, "bob", "pw", timeout)


def reply(ftp, command):
    """The whole reply to command, whatever its code."""
    ftp.putcmd(command)
    return ftp.getmultiline()


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


class Counts(unittest.TestCase):
    def test_only_started_transfers_count_once_per_file_and_the_file_is_whole_after_sigterm(self):
        server = Vantor([BOB])
        server.put("C:\\ftp\\bob\\a.txt", b"a")
        with open(server.file("FileCount.log"), "wb") as f:
            f.write(b"C:\\ftp\\old.txt|4|0\r\n")
        os.chmod(server.file("FileCount.log"), 0o640)
        with server:
            ftp = connect(server)
            self.assertEqual(retr(ftp, "a.txt"), b"a")
            # The first count after a quiet time is on disk at once, while the server runs.
            wait_for(lambda: b"a.txt|1|0\r\n" in server.read("FileCount.log"), "the count in FileCount.log", 10)
            ftp.storbinary("STOR up.txt", io.BytesIO(b"up"))
            # Transfer commands that never get a data connection count nothing.
            for _ in range(50):
                self.assertEqual(reply(ftp, "STOR never.txt")[:3], "501")
                self.assertEqual(reply(ftp, "RETR a.txt")[:3], "501")
            # SITE paths name the same file as a transfer does ("C:/ftp/bob//a.txt"); the
            # folder an archive is made of is no file sent.
            self.assertEqual(reply(ftp, "SITE COPY a.txt b.txt"), "230 SITE COPY command successful!")
            self.assertEqual(reply(ftp, "SITE ZIP FIL:z.zip DIR:C:\\ftp\\bob LST:a.txt"),
                             "230 SITE ZIP command successful!")
            ftp.quit()
            self.assertEqual(server.stop(), 0)
            self.assertEqual(server.read("FileCount.log"),
                             b"C:\\ftp\\old.txt|4|0\r\n"
                             b"C:\\ftp\\bob\\a.txt|2|0   \r\n"
                             b"C:\\ftp\\bob\\up.txt|0|1\r\n"
                             b"C:\\ftp\\bob\\b.txt|0|1\r\n"
                             b"C:\\ftp\\bob\\z.zip|0|1\r\n")
            self.assertEqual(mode(server.file("FileCount.log")), 0o640)
            self.assertFalse(os.path.exists(server.file("FileCount.log.tmp")))
            complete = server.read("Complete.log").decode("cp1252").splitlines()
            self.assertEqual([line[42:] for line in complete],
                             ["Sent     C:\\ftp\\bob\\a.txt", "Received C:\\ftp\\bob\\up.txt",
                              "Sent     C:\\ftp\\bob\\a.txt", "Received C:\\ftp\\bob\\b.txt",
                              "Received C:\\ftp\\bob\\z.zip"])

    def test_the_transfer_logs_are_made_for_their_owner_alone_and_keep_a_mode_given_them(self):
        # They name every user's logins and paths: a log the program makes is its user's
        # alone; one whose mode its owner widened keeps it.
        for given in (None, 0o640):
            server = Vantor([BOB])
            server.put("C:\\ftp\\bob\\a.txt", b"a")
            if given:
                for name in ("Complete.log", "FileCount.log"):
                    with open(server.file(name), "wb"):
                        pass
                    os.chmod(server.file(name), given)
            with server:
                ftp = connect(server)
                self.assertEqual(retr(ftp, "a.txt"), b"a")
                ftp.quit()
                self.assertEqual(server.stop(), 0)
                for name in ("Complete.log", "FileCount.log"):
                    self.assertIn(b"a.txt", server.read(name), name)
                    self.assertEqual(mode(server.file(name)), given or 0o600, name)

    def test_a_name_ending_in_a_blank_keeps_one_line(self):
        # Its line as a file of counts holds it, read at the start and counted on.
        server = Vantor([BOB])
        server.mkdir("C:\\ftp\\bob")
        with open(server.file("FileCount.log"), "wb") as f:
            f.write(b"C:\\ftp\\bob\\x |5|0   \r\n")
        with server:
            ftp = connect(server)
            ftp.storbinary("STOR x ", io.BytesIO(b"blank"))
            for _ in range(3):
                self.assertEqual(retr(ftp, "x "), b"blank")
            ftp.storbinary("STOR x", io.BytesIO(b"none"))
            ftp.quit()
            self.assertEqual(server.stop(), 0)
            self.assertEqual(server.read("FileCount.log"),
                             b"C:\\ftp\\bob\\x |8|1   \r\nC:\\ftp\\bob\\x|0|1\r\n")

    def test_a_count_file_that_is_a_pipe_is_no_reason_to_stop_and_is_replaced_by_the_counts(self):
        # Read, a pipe would hold the start for ever (nobody writes it) or end it.
        server = Vantor([BOB])
        server.put("C:\\ftp\\bob\\a.txt", b"a")
        os.mkfifo(server.file("FileCount.log"), 0o600)
        with server:
            log = server.log_once_it_holds("could not be read")
            self.assertIn("The transfer log could not be read, counting starts anew: Cannot open file", log)
            ftp = connect(server)
            self.assertEqual(retr(ftp, "a.txt"), b"a")
            ftp.quit()
            self.assertEqual(server.stop(), 0)
            self.assertEqual(server.read("FileCount.log"), b"C:\\ftp\\bob\\a.txt|1|0\r\n")


class AccountFiles(unittest.TestCase):
    def test_a_password_change_keeps_the_mode_of_the_users_file(self):
        with Vantor([BOB]) as server:
            server.mkdir("C:\\ftp\\bob")
            for private in (0o600, 0o640):
                os.chmod(server.file("Users.dat"), private)
                ftp = connect(server)
                self.assertEqual(reply(ftp, "SITE PASSWD changed"), "230 SITE PASSWD command successful!")
                ftp.quit()
                self.assertEqual(mode(server.file("Users.dat")), private)
                vantorhost.login(server.port, "bob", "changed", TIMEOUT).quit()
                ftp = vantorhost.login(server.port, "bob", "changed", TIMEOUT)
                self.assertEqual(reply(ftp, "SITE PASSWD pw"), "230 SITE PASSWD command successful!")
                ftp.quit()
            self.assertFalse(os.path.exists(server.file("Users.dat.tmp")))


class StandardOutput(unittest.TestCase):
    def test_an_output_that_nobody_reads_never_holds_the_server(self):
        server = Vantor([BOB])
        self.addCleanup(subprocess.run, ["rm", "-rf", server.tmp], check=False)
        server.put("C:\\ftp\\bob\\a.txt", b"still served")
        errors = open(os.path.join(server.tmp, "stderr"), "w+b")
        self.addCleanup(errors.close)
        process = subprocess.Popen([vantorhost.program()], env=server.env(), stdout=subprocess.PIPE, stderr=errors)
        self.addCleanup(process.stdout.close)
        self.addCleanup(process.wait, TIMEOUT)
        self.addCleanup(process.kill)
        out = process.stdout.fileno()
        # Read up to the ready line (the port taken), then no more.
        line = b""
        while server.port is None:
            ready, _, _ = select.select([out], [], [], vantorhost.START_TIMEOUT)
            self.assertTrue(ready, "no ready line")
            byte = os.read(out, 1)
            if not byte:
                errors.seek(0)
                self.fail("ended before its ready line, with %s: %r" % (process.wait(TIMEOUT), errors.read()[-3000:]))
            if byte != b"\n":
                line += byte
                continue
            listening = READY.match(line.decode(errors="replace"))
            if listening:
                server.port = int(listening.group(1))
            line = b""

        def unread():
            return int.from_bytes(fcntl.ioctl(out, termios.FIONREAD, b"\0\0\0\0"), "little")

        # Long commands make long log lines: the pipe fills, then the program's queue, and
        # the lines after that are dropped. A client that had to wait for the pipe would
        # run into its time-out here.
        ftp = connect(server, timeout=10)
        name = "n" * 900
        for _ in range(1500):
            self.assertEqual(reply(ftp, "CWD " + name)[:1], "5")
        # The pipe is full now and stays so, however its pages were filled (a write that
        # does not fit a page's rest starts the next page): the notice below, of lines
        # dropped while these commands came, shows that the program's queue behind it
        # overflowed.
        wait_for(lambda: unread() > 0, "the log in the pipe", TIMEOUT)
        # Another client is served in full meanwhile.
        other = connect(server, timeout=10)
        self.assertEqual(retr(other, "a.txt"), b"still served")
        other.quit()
        self.assertEqual(ftp.voidcmd("NOOP")[:3], "200")
        ftp.quit()
        # The reader comes back: what waited, then how many lines went.
        text = b""
        end = time.monotonic() + TIMEOUT
        while b"standard output was not being read\n" not in text and time.monotonic() < end:
            ready, _, _ = select.select([out], [], [], 1)
            if ready:
                text += os.read(out, 1 << 16)
        notice = [line for line in text.decode().splitlines() if line.endswith("not being read")]
        self.assertEqual(len(notice), 1, text[-2000:])
        self.assertRegex(notice[0], r"^[1-9]\d* lines of output were dropped here: standard output was not being read$")
        process.send_signal(signal.SIGTERM)
        rest = process.stdout.read()
        self.assertEqual(process.wait(TIMEOUT), 0)
        self.assertTrue(rest.decode().splitlines()[-1].endswith("Server stopped"), rest[-500:])


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
