"""The real program's transfer records, headless: a command is recorded in "Complete.log" and
"FileCount.log" once it has done what it records (a file sent, received, copied, renamed,
zipped, unzipped, deleted), so a command that is refused or fails, with whatever name, leaves
both logs and the table of counts as they were; while "Complete.log" cannot take a record,
or since a write of "FileCount.log" failed until one succeeds, a command on a file is
refused before it does anything; and a disk that fills never cuts a
record (the program runs under a file-size limit, RLIMIT_FSIZE, set on the running process:
its writes fail as on a full disk)."""

import ftplib
import io
import os
import re
import resource
import shutil
import subprocess
import unittest

import vantorhost
from vantorhost import Vantor, user_line

TIMEOUT = 20
STAMP = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: "
# Every SITE command on files but PASSWD; file execute at home, for EXEC.
BOB = user_line("bob", "pw", "C:\\ftp\\bob", "rwx---rw--", site="11110110010")
OLD_COUNTS = b"C:\\ftp\\old.txt|4|1\r\n"
OLD_RECORD = b"2024-05-01 13:05:09: bob                  Sent     C:\\ftp\\old.txt\r\n"


def connect(server):
    return vantorhost.login(server.port, "bob", "pw", TIMEOUT)


def reply(ftp, command):
    """The whole reply to command, whatever its code."""
    ftp.putcmd(command)
    return ftp.getmultiline()


def retr(ftp, path):
    data = io.BytesIO()
    ftp.retrbinary("RETR " + path, data.write)
    return data.getvalue()


def records(server):
    """What the lines of "Complete.log" record, without their time stamps and user names."""
    return [line[42:] for line in server.read("Complete.log").decode("cp1252").split("\r\n") if line]


def seeded():
    """A server for bob whose logs hold one record and one count already."""
    server = Vantor([BOB])
    server.put("C:\\ftp\\bob\\a.txt", b"a")
    for name, data in (("FileCount.log", OLD_COUNTS), ("Complete.log", OLD_RECORD)):
        with open(server.file(name), "wb") as f:
            f.write(data)
    return server


class RefusedAndFailedCommands(unittest.TestCase):
    def test_leave_both_logs_and_the_count_table_as_they_were(self):
        # (command, the start of its reply)
        failing = [("SITE DELETE no-such-file.txt", "501 Unable to fulfill the SITE DELETE command request!"),
                   ("SITE COPY no-such-source.txt copy.txt", "501 Unable to fulfill the SITE COPY request!"),
                   ("SITE RENAME no-such-file.txt other.txt", "501 Unable to fulfill the SITE RENAME request!"),
                   ("SITE ZIP FIL:z.zip DIR:C:\\ftp\\bob LST:missing.txt",
                    "501 Unable to fulfill the SITE ZIP request!"),
                   ("SITE UNZIP FIL:C:\\ftp\\bob\\missing.zip DIR:C:\\ftp\\bob LST:",
                    "501 Unable to fulfill the SITE UNZIP request!"),
                   ("SITE EXEC no-such-program", "550 Unable to execute: "),
                   ("SITE DELETE C:\\elsewhere\\x.txt", "501 Permission denied!"),
                   ("SITE COPY a.txt C:\\elsewhere\\x.txt", "501 Permission denied!"),
                   ("RETR no-such-file.txt", "500 RETR: Permission denied."),
                   ("RETR C:\\elsewhere\\x.txt", "500 RETR: Permission denied."),
                   ("STOR C:\\elsewhere\\x.txt", "500 Cannot STOR.")]
        # Names no file has, long and each new: every one of them would have grown the
        # table of counts by a line.
        failing += [("SITE DELETE %s%04d" % ("n" * 1900, i), "501 Unable to fulfill the SITE DELETE command request!")
                    for i in range(200)]
        with seeded() as server:
            server.put("C:\\elsewhere\\x.txt")
            ftp = connect(server)
            ftp.voidcmd("TYPE I")
            for command, refusal in failing:
                if command.startswith(("RETR", "STOR")):
                    ftp.makepasv()  # a connection that the transfer would take
                self.assertTrue(reply(ftp, command).startswith(refusal), command[:80])
            ftp.quit()
            self.assertEqual(server.stop(), 0)
            self.assertEqual(server.read("Complete.log"), OLD_RECORD)
            # Written whole at the end: the table holds its one line still.
            self.assertEqual(server.read("FileCount.log"), OLD_COUNTS)


class DoneCommands(unittest.TestCase):
    def test_are_recorded_once_done(self):
        with seeded() as server:
            server.mkdir("C:\\ftp\\bob\\out")
            ftp = connect(server)
            self.assertEqual(retr(ftp, "a.txt"), b"a")
            for command in ("SITE COPY a.txt b.txt", "SITE RENAME b.txt c.txt",
                            "SITE ZIP FIL:z.zip DIR:C:\\ftp\\bob LST:a.txt",
                            "SITE UNZIP FIL:C:\\ftp\\bob\\z.zip DIR:C:\\ftp\\bob\\out LST:", "SITE DELETE c.txt"):
                self.assertEqual(reply(ftp, command), "230 %s command successful!" % command[:command.index(" ", 5)])
            ftp.quit()
            self.assertEqual(server.stop(), 0)
            self.assertEqual(records(server),
                             ["Sent     C:\\ftp\\old.txt",
                              "Sent     C:\\ftp\\bob\\a.txt",
                              "Sent     C:\\ftp\\bob\\a.txt", "Received C:\\ftp\\bob\\b.txt",
                              "Sent     C:\\ftp\\bob\\b.txt", "Received C:\\ftp\\bob\\c.txt",
                              "Received C:\\ftp\\bob\\z.zip",
                              "Sent     C:\\ftp\\bob\\z.zip",
                              "Received C:\\ftp\\bob\\c.txt"])
            self.assertEqual(server.read("FileCount.log"),
                             OLD_COUNTS + b"C:\\ftp\\bob\\a.txt|2|0   \r\nC:\\ftp\\bob\\b.txt|1|1   \r\n"
                             b"C:\\ftp\\bob\\c.txt|0|2\r\nC:\\ftp\\bob\\z.zip|1|1   \r\n")


class AnUnwritableCompleteLog(unittest.TestCase):
    def test_refuses_commands_on_files_before_they_do_anything(self):
        def folder(path):
            os.mkdir(path)

        def read_only(path):
            with open(path, "wb") as f:
                f.write(OLD_RECORD)
            os.chmod(path, 0o444)

        def writable(path):
            if os.path.isdir(path):
                os.rmdir(path)
            else:
                os.chmod(path, 0o644)

        # A folder in its place stops every writer; a read-only file too, whoever runs
        # the program (the superuser as well).
        for name, unwritable in (("a folder", folder), ("a read-only file", read_only)):
            with self.subTest(name), Vantor([BOB]) as server:
                server.put("C:\\ftp\\bob\\a.txt", b"a")
                log = server.file("Complete.log")
                unwritable(log)
                ftp = connect(server)
                ftp.voidcmd("TYPE I")
                refused = "The transfer log cannot be written"
                for command, answer in (("RETR a.txt", "501 Cannot RETR. " + refused),
                                        ("STOR up.txt", "501 Cannot STOR. " + refused)):
                    ftp.makepasv()
                    # Refused at once: no "150", no data connection, no file made.
                    self.assertEqual(reply(ftp, command), answer)
                self.assertEqual(reply(ftp, "SITE COPY a.txt b.txt"), "500 " + refused)
                self.assertEqual(reply(ftp, "SITE DELETE a.txt"), "500 " + refused)
                self.assertEqual(sorted(os.listdir(server.path("C:\\ftp\\bob"))), ["a.txt"])
                server.log_once_it_holds("The transfer log could not be written: ")
                # Writable again, the next download goes and is recorded.
                writable(log)
                self.assertEqual(retr(ftp, "a.txt"), b"a")
                ftp.quit()
                self.assertEqual(server.stop(), 0)
                self.assertEqual(records(server)[-1], "Sent     C:\\ftp\\bob\\a.txt")
                self.assertEqual(server.read("FileCount.log"), b"C:\\ftp\\bob\\a.txt|1|0\r\n")
                log_lines = server.output.decode(errors="replace")
                self.assertEqual(log_lines.count("The transfer log could not be written: "), 1, "said once")


class AnUnwritableCountFile(unittest.TestCase):
    def test_refuses_commands_on_files_until_the_counts_are_written(self):
        with Vantor([BOB]) as server:
            server.put("C:\\ftp\\bob\\a.txt", b"a")
            counts = server.file("FileCount.log")
            ftp = connect(server)
            ftp.voidcmd("TYPE I")
            # A folder in the count file's place fails its next write, whoever runs the program.
            os.mkdir(counts)
            self.assertEqual(retr(ftp, "a.txt"), b"a")  # counted; the write comes after
            server.log_once_it_holds("The transfer log could not be written: ")
            refused = "The transfer log cannot be written"
            for command, answer in (("RETR a.txt", "501 Cannot RETR. " + refused),
                                    ("STOR up.txt", "501 Cannot STOR. " + refused)):
                ftp.makepasv()
                self.assertEqual(reply(ftp, command), answer)
            self.assertEqual(reply(ftp, "SITE COPY a.txt b.txt"), "500 " + refused)
            self.assertEqual(reply(ftp, "SITE DELETE a.txt"), "500 " + refused)
            self.assertEqual(sorted(os.listdir(server.path("C:\\ftp\\bob"))), ["a.txt"])
            # The write is tried again each period: once it went, commands go again.
            os.rmdir(counts)
            vantorhost.wait_for(lambda: os.path.isfile(counts), "the counts written", TIMEOUT)

            def downloads():
                try:
                    return retr(ftp, "a.txt") == b"a"
                except ftplib.error_perm:
                    return False

            vantorhost.wait_for(downloads, "a download allowed again", TIMEOUT)
            ftp.quit()
            self.assertEqual(server.stop(), 0)
            self.assertEqual(records(server), ["Sent     C:\\ftp\\bob\\a.txt"] * 2)
            self.assertEqual(server.read("FileCount.log"), b"C:\\ftp\\bob\\a.txt|2|0   \r\n")


class AFullDisk(unittest.TestCase):
    def test_never_cuts_a_record(self):
        # The limit's signal ignored, as the program would take it: the write fails instead.
        server = seeded()
        server.wrapper = ["sh", "-c", 'trap "" XFSZ; exec "$0" "$@"']
        with server:
            pid = server.run.process.pid
            soft, hard = resource.prlimit(pid, resource.RLIMIT_FSIZE)
            ftp = connect(server)
            # Room for part of a record only.
            resource.prlimit(pid, resource.RLIMIT_FSIZE, (len(OLD_RECORD) + 20, hard))
            self.assertEqual(retr(ftp, "a.txt"), b"a")  # the download goes on; its record fails
            server.log_once_it_holds("The transfer log could not be written: ")
            self.assertEqual(server.read("Complete.log"), OLD_RECORD)
            resource.prlimit(pid, resource.RLIMIT_FSIZE, (soft, hard))
            self.assertEqual(retr(ftp, "a.txt"), b"a")
            ftp.quit()
            complete = server.read("Complete.log")
            self.assertTrue(complete.startswith(OLD_RECORD), complete)
            self.assertRegex(complete[len(OLD_RECORD):].decode(),
                             r"\A" + STAMP + r"bob {18}Sent     C:\\ftp\\bob\\a\.txt\r\n\Z")


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
