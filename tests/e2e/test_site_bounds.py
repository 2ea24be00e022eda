"""The bounds of the SITE work against the real program with Python's ftplib: SITE COPY
never leaves the disk less free space than the archive commands leave (ZipMinFreeBytes,
512 MiB), counting a sparse file by the size it claims; an upload that restarts past its
file's end is judged by that claim too; an archive command handles at most 10000
entries; the archive scan does not read an archive that is being uploaded; and the SITE
work of each account is one command at a time, of all accounts three at once, the rest
waiting in line while listings are served."""

import io
import os
import select
import threading
import unittest
import zipfile

import vantorhost
from vantorhost import Vantor, user_line

TIMEOUT = 30
ALL_RIGHTS = "rwxrwxrwrw"
ALL_COMMANDS = "11111111111"
SETTINGS = {"Anonymous": {"Allow": "0"}, "StartUp": {"ServiceTray": "0"}}
USERS = [user_line("alice", "secret", "C:\\homes\\alice", ALL_RIGHTS, ALL_COMMANDS)]
MARGIN = 512 << 20
ENTRIES = 10000
COPY_REFUSED = ("501 Unable to fulfill the SITE COPY request! Refused, the disk would be left with less than %d "
                "bytes free." % MARGIN)


def reply(ftp, command):
    """Sends a command and returns its whole reply, whatever its code."""
    ftp.putcmd(command)
    return ftp.getmultiline()


def upload(ftp, name, data, rest=None):
    ftp.storbinary("STOR " + name, io.BytesIO(data), rest=rest)


class FreeSpaceTest(unittest.TestCase):
    """On a small disk (a file system of 536 MiB that only the program sees): a SITE COPY
    that would leave less than the margin free is refused before it writes anything, a
    sparse file counting by the size it claims; an upload that restarts past the end of
    its file is refused when the disk could not hold the gap it claims."""

    def test_copies_and_restarts_leave_the_margin(self):
        if not vantorhost.small_disk_possible():
            self.skipTest("no mount namespace for a small disk on this machine")
        host = Vantor([user_line("alice", "secret", "C:\\small", ALL_RIGHTS, ALL_COMMANDS)], settings=SETTINGS)
        host.mkdir("C:\\small")
        host.wrapper = vantorhost.small_disk(host.path("C:\\small"), MARGIN + (24 << 20))
        with host:
            ftp = vantorhost.login(host.port, "alice", "secret", TIMEOUT)
            self.addCleanup(ftp.close)
            upload(ftp, "b.bin", bytes(1 << 20))
            self.assertEqual(reply(ftp, "SITE COPY b.bin b2.bin"), "230 SITE COPY command successful!")
            # A gap of 16 MiB fits, and leaves a sparse file of 16 MiB and a byte.
            upload(ftp, "h.bin", b"x", rest=16 << 20)
            self.assertEqual(ftp.size("h.bin"), (16 << 20) + 1)
            self.assertEqual(reply(ftp, "SITE COPY h.bin h2.bin"), "230 SITE COPY command successful!")
            self.assertEqual(ftp.size("h2.bin"), (16 << 20) + 1)
            # Its copy took 16 MiB of the disk; one more would pass the margin.
            self.assertEqual(reply(ftp, "SITE COPY h.bin h3.bin"), COPY_REFUSED)
            self.assertEqual(reply(ftp, "SITE COPY h*.bin copies/"), COPY_REFUSED)
            # One byte cannot claim a terabyte.
            ftp.voidcmd("TYPE I")
            for name in ("far.bin", "h.bin"):
                self.assertEqual(reply(ftp, "REST 999999999999"),
                                 "350 REST supported. Ready to resume at byte offset 999999999999.")
                self.assertEqual(reply(ftp, "STOR " + name),
                                 "501 Cannot STOR. Refused, a restart at byte 999999999999 would leave the disk "
                                 "with less than %d bytes free." % MARGIN)
            names = set(ftp.nlst()) - {".", ".."}
            self.assertEqual(names, {"b.bin", "b2.bin", "h.bin", "h2.bin"})
            self.assertEqual(ftp.size("h.bin"), (16 << 20) + 1)
            self.assertEqual(host.stop(), 0)


class EntryBoundTest(unittest.TestCase):
    """SITE UNZIP of an archive of more than 10000 entries, and SITE ZIP of more than
    10000 files, are refused whole: nothing is extracted, no archive is made."""

    def test_too_many_entries_are_refused_before_anything_is_written(self):
        with Vantor(USERS, settings=SETTINGS) as host:
            host.mkdir("C:\\homes\\alice\\many")
            for i in range(ENTRIES + 1):
                host.put("C:\\homes\\alice\\many\\f%d" % i, b"")
            archive = io.BytesIO()
            with zipfile.ZipFile(archive, "w") as made:
                for i in range(ENTRIES + 1):
                    made.writestr("e%d.txt" % i, b"")
            ftp = vantorhost.login(host.port, "alice", "secret", TIMEOUT)
            self.addCleanup(ftp.close)
            upload(ftp, "many.zip", archive.getvalue())
            ftp.mkd("out")
            # The scan of the archive raises at the bound, and its error is the reply.
            self.assertEqual(reply(ftp, "SITE UNZIP FIL:C:/homes/alice/many.zip DIR:C:/homes/alice/out LST:"),
                             "500 Error - more than %d entries in the zip file" % ENTRIES)
            self.assertEqual(os.listdir(host.path("C:\\homes\\alice\\out")), [])
            self.assertEqual(reply(ftp, "SITE ZIP FIL:C:/homes/alice/m.zip DIR:C:/homes/alice/many LST:*"),
                             "501 Unable to fulfill the SITE ZIP request! Refused, the archive would hold more "
                             "than %d entries: C:/homes/alice/m.zip" % ENTRIES)
            self.assertFalse(os.path.exists(host.path("C:\\homes\\alice\\m.zip")))


class HeldUpload(io.RawIOBase):
    """The bytes of an upload: the first part at once, the rest when released."""

    def __init__(self, first, rest):
        super().__init__()
        self.parts = [first, rest]
        self.released = threading.Event()

    def readable(self):
        return True

    def read(self, size=-1):
        if len(self.parts) == 1 and not self.released.wait(TIMEOUT):
            raise AssertionError("the upload was never released")
        return self.parts.pop(0) if self.parts else b""


class ArchiveBeingUploadedTest(unittest.TestCase):
    """The archive scan reads an archive denying others the right to write it, as the
    account files are read: while an upload writes the archive, SITE UNZIP of it fails
    at once, answered with the scan's error and the archive named as the client sees it
    (from its home for a client whose home is its root); once the upload is done, it
    extracts."""

    CASES = (("alice", "C:/homes/alice", "500 Cannot open file C:/homes/alice/up.zip"),
             ("hal", "", "500 Cannot open file /up.zip"))

    def test_an_archive_is_not_read_while_it_is_uploaded(self):
        users = USERS + [user_line("hal", "secret", "C:\\homes\\hal", ALL_RIGHTS, ALL_COMMANDS, root="True")]
        archive = io.BytesIO()
        with zipfile.ZipFile(archive, "w") as made:
            made.writestr("a.txt", b"a" * 100000)
        data = archive.getvalue()
        with Vantor(users, settings=SETTINGS) as host:
            for login, shown_home, refused in self.CASES:
                with self.subTest(login):
                    host.mkdir("C:\\homes\\%s\\out" % login)
                    held = HeldUpload(data[:1000], data[1000:])
                    uploading = vantorhost.login(host.port, login, "secret", TIMEOUT)
                    self.addCleanup(uploading.close)
                    uploaded = []
                    thread = threading.Thread(
                        target=lambda: uploaded.append(uploading.storbinary("STOR up.zip", held)))
                    thread.start()
                    self.addCleanup(thread.join, TIMEOUT)
                    self.addCleanup(held.released.set)
                    target = host.path("C:\\homes\\%s\\up.zip" % login)
                    vantorhost.wait_for(lambda: os.path.exists(target) and os.path.getsize(target) >= 1000,
                                        "the upload's first bytes", TIMEOUT)

                    ftp = vantorhost.login(host.port, login, "secret", TIMEOUT)
                    self.addCleanup(ftp.close)
                    command = "SITE UNZIP FIL:%s/up.zip DIR:%s/out LST:" % (shown_home, shown_home)
                    self.assertEqual(reply(ftp, command), refused)
                    held.released.set()
                    thread.join(TIMEOUT)
                    self.assertEqual(uploaded, ["226 File received ok"])
                    self.assertEqual(reply(ftp, command), "230 SITE UNZIP command successful!")
                    with open(host.path("C:\\homes\\%s\\out\\a.txt" % login), "rb") as f:
                        self.assertEqual(f.read(), b"a" * 100000)


class SiteWorkShareTest(unittest.TestCase):
    """Copies slowed down through VANTOR_COPY_PAUSE (8 MiB, 64 KiB a block and 100 ms after
    each: about 13 s): two accounts' copies run side by side; the same account's next SITE
    COPY or ZIP, on another connection, is told to wait ("450"); a third account's copy
    fills SITE work's share of the pool, and a fourth's waits in line without starting;
    meanwhile a listing is served at once, before any copy has ended; the waiting copy
    starts once one of the first ends, and every copy is answered."""

    ACCOUNTS = ("alice", "bob", "carol", "dave")
    COPY = "SITE COPY big.bin copy.bin"
    BUSY = "450 Your account's last SITE COPY, ZIP or UNZIP is not done yet; try again."

    def test_accounts_copy_side_by_side_within_the_share(self):
        users = [user_line(name, "secret", "C:\\homes\\" + name, ALL_RIGHTS, ALL_COMMANDS) for name in self.ACCOUNTS]
        with Vantor(users, settings=SETTINGS, environment={"VANTOR_COPY_PAUSE": "100"}) as host:
            data = os.urandom(8 << 20)
            for name in self.ACCOUNTS:
                host.put("C:\\homes\\%s\\big.bin" % name, data)
            target = {name: host.path("C:\\homes\\%s\\copy.bin" % name) for name in self.ACCOUNTS}
            copying = {}
            for name in self.ACCOUNTS:
                copying[name] = vantorhost.login(host.port, name, "secret", 120)
                self.addCleanup(copying[name].close)

            def started(name):
                return os.path.exists(target[name]) and os.path.getsize(target[name]) > 0

            def start(name):
                copying[name].putcmd(self.COPY)

            start("alice")
            start("bob")
            vantorhost.wait_for(lambda: started("alice") and started("bob"), "two accounts' copies", TIMEOUT)
            other = vantorhost.login(host.port, "alice", "secret", TIMEOUT)
            self.addCleanup(other.close)
            self.assertEqual(reply(other, "SITE COPY big.bin other.bin"), self.BUSY)
            self.assertEqual(reply(other, "SITE ZIP FIL:a.zip DIR:C:/homes/alice LST:big.bin"), self.BUSY)

            start("carol")
            vantorhost.wait_for(lambda: started("carol"), "the third account's copy", TIMEOUT)
            start("dave")
            host.log_once_it_holds(" " + self.COPY, count=4, timeout=TIMEOUT)
            # Every SITE thread is at work: the listing takes the one left.
            self.assertIn("big.bin", other.nlst())
            ready, _, _ = select.select([ftp.sock for ftp in copying.values()], [], [], 0)
            self.assertEqual(ready, [], "no copy has ended before the listing was served")
            self.assertFalse(os.path.exists(target["dave"]), "the fourth copy waits for its turn")

            for name in self.ACCOUNTS:
                self.assertEqual(copying[name].getmultiline(), "230 SITE COPY command successful!")
                with open(target[name], "rb") as f:
                    self.assertEqual(f.read(), data)
            self.assertFalse(os.path.exists(host.path("C:\\homes\\alice\\other.bin")))


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
