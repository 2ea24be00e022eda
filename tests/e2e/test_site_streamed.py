"""SITE UNZIP of archives written as a stream, against the real program with Python's
ftplib: archives whose entries carry their sizes after their data (flag bit 3), as zip
writing to a pipe, zip packing its standard input, Python's zipfile on a stream it cannot
seek (deflated and stored) and jar (when a JDK is installed) write them, are uploaded,
unpacked by SITE UNZIP and give back every file byte for byte. Each writer packs two
sets of files that differ in one length by a line, so that the headers behind the first
entry lie at different steps of four bytes from its data."""

import io
import os
import random
import shutil
import subprocess
import tempfile
import unittest
import zipfile

import vantorhost
from vantorhost import Vantor, user_line

TIMEOUT = 30
ALL_RIGHTS = "rwxrwxrwrw"
ALL_COMMANDS = "11111111111"
SETTINGS = {"Anonymous": {"Allow": "0"}, "StartUp": {"ServiceTray": "0"}}
USERS = [user_line("alice", "secret", "C:\\homes\\alice", ALL_RIGHTS, ALL_COMMANDS)]
SUCCESS = "230 SITE UNZIP command successful!"


def reply(ftp, command):
    """Sends a command and returns its whole reply, whatever its code."""
    ftp.putcmd(command)
    return ftp.getmultiline()


class Unseekable(io.RawIOBase):
    """A stream that cannot seek back, as a pipe or a download on the fly."""

    def __init__(self, out):
        self.out = out

    def writable(self):
        return True

    def seekable(self):
        return False

    def write(self, data):
        return self.out.write(data)


def python_archive(files, method):
    out = io.BytesIO()
    with zipfile.ZipFile(Unseekable(out), "w", method) as made:
        for name, data in files.items():
            made.writestr(name, data)
    return out.getvalue()


def streamed_archives(folder, lines):
    """writer -> (archive bytes, {entry name: bytes}), each written as a stream, with a text
    file of that many lines."""
    rng = random.Random(34)
    files = {"big.bin": rng.randbytes(300000), "lines.txt": b"".join(b"line %d\r\n" % i for i in range(lines)),
             "empty.txt": b""}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    names = list(files)

    def run(command, stdin=b""):
        return subprocess.run(command, cwd=folder, input=stdin, stdout=subprocess.PIPE, timeout=120,
                              check=True).stdout

    archives = {
        # Its standard output is a pipe here: zip cannot seek back into it.
        "zip writing to a pipe": (run(["zip", "-q", "-", *names]), files),
        "zip packing its standard input": (run(["zip", "-q", "-", "-"], files["lines.txt"]), {"-": files["lines.txt"]}),
        "Python's zipfile, deflated": (python_archive(files, zipfile.ZIP_DEFLATED), files),
        "Python's zipfile, stored": (python_archive(files, zipfile.ZIP_STORED), files),
    }
    if shutil.which("jar"):
        run(["jar", "cfM", "made.jar", *names])
        with open(os.path.join(folder, "made.jar"), "rb") as f:
            archives["jar"] = (f.read(), files)
    return archives


class StreamedArchiveTest(unittest.TestCase):
    def test_archives_written_as_a_stream_are_unpacked_byte_for_byte(self):
        tmp = tempfile.mkdtemp(prefix="vantor-streamed-")
        self.addCleanup(shutil.rmtree, tmp, True)
        archives = [(writer, lines, made) for lines in (3003, 3004)
                    for writer, made in streamed_archives(tmp, lines).items()]
        with Vantor(USERS, settings=SETTINGS) as host:
            host.mkdir("C:\\homes\\alice")
            ftp = vantorhost.login(host.port, "alice", "secret", TIMEOUT)
            self.addCleanup(ftp.close)
            for number, (writer, lines, (archive, files)) in enumerate(archives):
                with self.subTest(writer=writer, lines=lines):
                    flags = int.from_bytes(archive[6:8], "little")
                    self.assertTrue(flags & 0x08, "not written as a stream")
                    name = "a%d.zip" % number
                    ftp.storbinary("STOR " + name, io.BytesIO(archive))
                    out = "out%d" % number
                    ftp.mkd(out)
                    self.assertEqual(reply(ftp, "SITE UNZIP FIL:C:/homes/alice/%s DIR:C:/homes/alice/%s LST:"
                                         % (name, out)), SUCCESS)
                    folder = host.path("C:\\homes\\alice\\" + out)
                    self.assertEqual(sorted(os.listdir(folder)), sorted(files))
                    for entry, data in files.items():
                        with open(os.path.join(folder, entry), "rb") as f:
                            self.assertEqual(f.read(), data, entry)
            ftp.quit()
            host.stop_cleanly()
        # Every archive's entries were found where the scan looks for them.
        self.assertNotIn(b"No valid zip entries found", host.output)


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
