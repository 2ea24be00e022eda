"""Files that a transfer holds, and read-only files, with the real program and real clients.
The test sets the pace of each transfer: a curl upload reads its data from a pipe that the
test fills a part at a time, an ftplib upload sends its first bytes and waits, an ftplib
download reads its first bytes and stops reading. Meanwhile another client's DELE,
RNFR/RNTO and SITE DELETE, RENAME, COPY and UNZIP are refused on the held file, and work
once the transfer has ended (SIZE tells an upload's size so far); a resumed upload into a file being downloaded is refused; two
resumed uploads to one name do not interleave; and a
read-only file is not replaced by STOR, although the program may run as the superuser."""

import ftplib
import io
import os
import subprocess
import unittest
import zipfile

import vantorhost
from vantorhost import Vantor, user_line, wait_for

TIMEOUT = 30
# Files read and written at home, SITE COPY, ZIP, UNZIP, DELETE and RENAME.
BOB = [user_line("bob", "pw", "C:\\ftp\\bob", "rwx---rw--", site="01110110000", root="True")]
IN_USE = "The process cannot access the file because it is being used by another process"


def reply(ftp, command):
    """Sends a command and returns its reply, whatever its code."""
    ftp.putcmd(command)
    return ftp.getmultiline()


def pattern(size, seed):
    block = bytes((i * 131 + seed * 17) % 251 for i in range(4096))
    return (block * (size // len(block) + 1))[:size]


class HeldFiles(unittest.TestCase):
    def setUp(self):
        self.server = Vantor(BOB)
        self.server.mkdir("C:\\ftp\\bob")
        self.server.start()
        self.addCleanup(self.server.__exit__, None, None, None)
        self.server.put(self.at("other.txt"), b"other")

    def at(self, name):
        return "C:\\ftp\\bob\\" + name

    def disk(self, name):
        return self.server.path(self.at(name))

    def read(self, name):
        with open(self.disk(name), "rb") as f:
            return f.read()

    def size(self, name):
        try:
            return os.path.getsize(self.disk(name))
        except OSError:
            return -1

    def login(self):
        ftp = vantorhost.login(self.server.port, "bob", "pw", TIMEOUT)
        self.addCleanup(ftp.close)
        ftp.voidcmd("TYPE I")
        return ftp

    def assert_refused_while_held(self, ftp, name):
        """Every command that would delete, rename or replace the file is refused, and the
        file is where it was."""
        shown = "/" + name
        refusals = [
            ("DELE " + name, "450 File '%s' can't be deleted." % shown),
            ("RNFR " + name, "350 File exists, ready for destination name."),
            ("RNTO moved.bin", "450 File '%s' can't be renamed." % shown),
            ("SITE DELETE " + name, "501 Unable to fulfill the SITE DELETE command request!"),
            ("SITE RENAME %s moved.bin" % name, "501 Unable to fulfill the SITE RENAME request!"),
            ("SITE COPY other.txt " + name, "501 Unable to fulfill the SITE COPY request!"),
        ]
        for command, expected in refusals:
            self.assertEqual(reply(ftp, command), expected)
        self.assertFalse(os.path.exists(self.disk("moved.bin")))

    def test_an_upload_holds_its_file_until_it_is_received(self):
        data = pattern(1024 * 1024, 1)
        url = "ftp://127.0.0.1:%d/up.bin" % self.server.port
        curl = subprocess.Popen(["curl", "-s", "-S", "--max-time", str(TIMEOUT), "--user", "bob:pw", "-T", "-", url],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            curl.stdin.write(data[:256 * 1024])
            curl.stdin.flush()
            # The upload holds the file from its first bytes written on.
            wait_for(lambda: self.size("up.bin") == 256 * 1024, "the upload's first bytes in the file", TIMEOUT)
            ftp = self.login()
            # Its size so far is told; a size needs no open that the upload's hold refuses.
            self.assertEqual(reply(ftp, "SIZE up.bin"), "213 %d" % (256 * 1024))
            self.assertEqual(self.size("up.bin"), 256 * 1024)
            self.assert_refused_while_held(ftp, "up.bin")
            # An archive with an entry of that name: that entry is refused, the others
            # are extracted, and the reply says why.
            with zipfile.ZipFile(self.disk("arch.zip"), "w") as archive:
                archive.writestr("up.bin", b"from the archive")
                archive.writestr("free.txt", b"free")
            unzipped = reply(ftp, "SITE UNZIP FIL:arch.zip DIR:/ LST:")
            self.assertTrue(unzipped.startswith("230 SITE UNZIP command successful!"), unzipped)
            self.assertIn("up.bin", unzipped)
            self.assertIn(IN_USE, unzipped)
            self.assertEqual(self.read("free.txt"), b"free")

            _, errors = curl.communicate(input=data[256 * 1024:], timeout=TIMEOUT)
            self.assertEqual(curl.returncode, 0, errors)
        finally:
            if curl.poll() is None:
                curl.kill()
                curl.communicate()
        self.assertTrue(self.read("up.bin") == data, "the file is the upload, whole")
        log = self.server.log_once_it_holds("226 File received ok", 1, TIMEOUT)
        self.assertEqual(log.count("226 File received ok"), 1, log)
        # Once received, the file is free.
        self.assertEqual(reply(ftp, "SITE COPY other.txt up.bin"), "230 SITE COPY command successful!")
        self.assertEqual(reply(ftp, "DELE up.bin"), "250 File '/up.bin' deleted.")

    def test_a_download_holds_its_file_until_it_is_sent(self):
        # Far more than the connection buffers take: a reader that stops keeps it open.
        data = pattern(32 * 1024 * 1024, 2)
        self.server.put(self.at("big.bin"), data)
        reader = self.login()
        conn = reader.transfercmd("RETR big.bin")
        received = bytearray(conn.recv(65536))
        self.assertGreater(len(received), 0)

        ftp = self.login()
        self.assert_refused_while_held(ftp, "big.bin")
        with zipfile.ZipFile(self.disk("arch.zip"), "w") as archive:
            archive.writestr("big.bin", b"from the archive")
        unzipped = reply(ftp, "SITE UNZIP FIL:arch.zip DIR:/ LST:")
        self.assertTrue(unzipped.startswith("501 Unable to fulfill the SITE UNZIP request!"), unzipped)
        self.assertIn(IN_USE, unzipped)

        while True:
            block = conn.recv(1024 * 1024)
            if not block:
                break
            received += block
        conn.close()
        self.assertEqual(reader.voidresp(), "226 File sent ok")
        self.assertTrue(bytes(received) == data, "the download is the file, whole")
        self.assertEqual(reply(ftp, "SITE COPY other.txt big.bin"), "230 SITE COPY command successful!")
        self.assertEqual(self.read("big.bin"), b"other")

    def test_a_resumed_upload_is_refused_while_a_download_reads_the_file(self):
        size = 32 * 1024 * 1024
        self.server.put(self.at("held.bin"), b"H" * size)
        reader = self.login()
        conn = reader.transfercmd("RETR held.bin")
        # Read slowly: the download is surely under way while the upload tries.
        received = bytearray(conn.recv(65536))
        self.assertGreater(len(received), 0)

        writer = self.login()
        other = writer.transfercmd("STOR held.bin", rest=size // 2)
        other.sendall(b"N" * (1024 * 1024))
        with self.assertRaises(ftplib.error_temp) as refused:
            writer.voidresp()
        self.assertEqual(str(refused.exception), "426 Connection closed; Cannot open file /held.bin.")
        other.close()

        while True:
            block = conn.recv(1024 * 1024)
            if not block:
                break
            received += block
        conn.close()
        self.assertEqual(reader.voidresp(), "226 File sent ok")
        self.assertTrue(bytes(received) == b"H" * size, "the download carries only the file's own bytes")
        # The download over, the resumed upload goes in where it says.
        writer.storbinary("STOR held.bin", io.BytesIO(b"N" * 1024), rest=size // 2)
        self.assertTrue(self.read("held.bin") == b"H" * (size // 2) + b"N" * 1024 + b"H" * (size // 2 - 1024))

    def test_two_resumed_uploads_to_one_name_do_not_interleave(self):
        self.server.put(self.at("same.bin"), b"o" * 1000)
        first, second = pattern(512 * 1024, 3), pattern(64 * 1024, 4)
        one, two = self.login(), self.login()
        conn = one.transfercmd("STOR same.bin", rest=1000)
        conn.sendall(first[:64 * 1024])
        wait_for(lambda: self.size("same.bin") > 1000, "the first upload's bytes in the file", TIMEOUT)

        # The second fails at its start, and writes nothing.
        other = two.transfercmd("STOR same.bin", rest=1000)
        other.sendall(second)
        with self.assertRaises(ftplib.error_temp) as refused:
            two.voidresp()
        self.assertEqual(str(refused.exception), "426 Connection closed; Cannot open file /same.bin.")
        other.close()

        conn.sendall(first[64 * 1024:])
        conn.close()
        self.assertEqual(one.voidresp(), "226 File received ok")
        self.assertTrue(self.read("same.bin") == b"o" * 1000 + first, "only the first upload is in the file")
        # Once it ended, the next resumed upload goes on where it ends.
        two.storbinary("STOR same.bin", io.BytesIO(second), rest=1000 + len(first))
        self.assertTrue(self.read("same.bin") == b"o" * 1000 + first + second)

    def test_a_read_only_file_is_not_replaced_whoever_runs_the_program(self):
        # Run as the superuser, the program could write the file; it keeps to the
        # read-only attribute all the same.
        self.server.put(self.at("ro.txt"), b"fixed")
        os.chmod(self.disk("ro.txt"), 0o444)
        ftp = self.login()
        lines = []
        ftp.retrlines("LIST ro.txt", lines.append)
        self.assertEqual(len(lines), 1)
        self.assertTrue(lines[0].startswith("-r--r--r--"), lines)
        with self.assertRaises(ftplib.error_temp) as refused:
            ftp.storbinary("STOR ro.txt", io.BytesIO(b"replaced"))
        self.assertEqual(str(refused.exception), "426 Connection closed; Cannot create file /ro.txt.")
        with self.assertRaises(ftplib.error_temp) as refused:
            ftp.storbinary("STOR ro.txt", io.BytesIO(b"appended"), rest=5)
        self.assertEqual(str(refused.exception), "426 Connection closed; Cannot open file /ro.txt.")
        self.assertEqual(reply(ftp, "DELE ro.txt"), "450 File '/ro.txt' can't be deleted.")
        self.assertEqual(reply(ftp, "SITE COPY other.txt ro.txt"), "501 Unable to fulfill the SITE COPY request!")
        self.assertEqual(reply(ftp, "SITE DELETE ro.txt"), "501 Unable to fulfill the SITE DELETE command request!")
        self.assertEqual(self.read("ro.txt"), b"fixed")
        # Its owner's write bit back, it is an ordinary file.
        os.chmod(self.disk("ro.txt"), 0o644)
        ftp.storbinary("STOR ro.txt", io.BytesIO(b"replaced"))
        self.assertEqual(self.read("ro.txt"), b"replaced")


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
