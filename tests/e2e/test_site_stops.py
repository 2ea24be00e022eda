"""A stop of the real program while long SITE work runs, by SIGTERM (as the end of a
desktop session sends it) and by SIGINT (Ctrl+C): the program ends within seconds,
whatever the work still had to do, with exit status 0. A SITE COPY (slowed down through
VANTOR_COPY_PAUSE, so that it would take most of a minute) stops between two blocks and
removes the file it was writing; a SITE ZIP of a sparse file of 3 GiB (no disk used,
half a minute of the library's work) is cancelled and leaves no archive behind; a SITE
UNZIP whose "archive" is a small entry and then 200 GiB of nothing (a sparse file, as a
client makes one with REST and a byte) stops its scan of the entries."""

import io
import os
import signal
import time
import unittest
import zipfile

import vantorhost
from vantorhost import Vantor, user_line

TIMEOUT = 30
SETTINGS = {"Anonymous": {"Allow": "0"}, "StartUp": {"ServiceTray": "0"}}
USERS = [user_line("alice", "secret", "C:\\homes\\alice", "rwxrwxrwrw", "11111111111")]
HOME = "C:\\homes\\alice"
# 64 KiB a block, a pause of 100 ms after each: 16 MiB take 25 s.
COPY_PAUSE_MS = 100
COPY_BYTES = 16 << 20
ZIP_BYTES = 3 << 30
SCANNED_BYTES = 200 << 30
# What "within seconds" may take on a loaded machine; the work itself would take longer.
STOP_BOUND = 10
SIGNALS = (signal.SIGTERM, signal.SIGINT)


class StopDuringSiteWorkTest(unittest.TestCase):
    def run_and_stop(self, host, sig, command, started, left):
        """Runs the program, sends command, waits until started() shows its work under
        way, then stops the program with sig: it must end by itself, with status 0,
        within the bound; left() then checks what the work left on the disk."""
        with host:
            ftp = vantorhost.login(host.port, "alice", "secret", TIMEOUT)
            self.addCleanup(ftp.close)
            ftp.putcmd(command)
            vantorhost.wait_for(started, "the work of " + command, TIMEOUT)
            begun = time.monotonic()
            host.run.process.send_signal(sig)
            code = host.run.wait(STOP_BOUND)
            ended = time.monotonic() - begun
            self.assertEqual(code, 0)
            self.assertLess(ended, STOP_BOUND)
            print("%s during %s: ended after %.2f s" % (sig.name, command.split(" ")[1], ended))
            left()

    def test_a_copy_stops_and_removes_its_unfinished_target(self):
        for sig in SIGNALS:
            with self.subTest(sig.name):
                host = Vantor(USERS, settings=SETTINGS, environment={"VANTOR_COPY_PAUSE": str(COPY_PAUSE_MS)})
                source = host.put(HOME + "\\big.bin", os.urandom(COPY_BYTES))
                target = host.path(HOME + "\\copy.bin")

                def left():
                    self.assertFalse(os.path.exists(target))
                    self.assertEqual(os.path.getsize(source), COPY_BYTES)

                self.run_and_stop(host, sig, "SITE COPY big.bin copy.bin",
                                  lambda: os.path.exists(target) and os.path.getsize(target) > 0, left)

    def test_a_zip_is_cancelled_and_leaves_no_archive(self):
        for sig in SIGNALS:
            with self.subTest(sig.name):
                host = Vantor(USERS, settings=SETTINGS)
                host.mkdir(HOME)
                with open(host.path(HOME + "\\big.bin"), "wb") as f:
                    f.truncate(ZIP_BYTES)
                folder = host.path(HOME)
                # The library writes the new archive into a temporary file beside it.
                self.run_and_stop(host, sig, "SITE ZIP FIL:big.zip DIR:C:/homes/alice LST:big.bin",
                                  lambda: any(name.startswith("big.zip.") for name in os.listdir(folder)),
                                  lambda: self.assertEqual(os.listdir(folder), ["big.bin"]))


    def test_the_scan_of_an_archive_stops(self):
        archive = io.BytesIO()
        with zipfile.ZipFile(archive, "w") as made:
            made.writestr("a.txt", b"a")
        for sig in SIGNALS:
            with self.subTest(sig.name):
                host = Vantor(USERS, settings=SETTINGS)
                host.mkdir(HOME + "\\out")
                # The local entry alone: its header, its name and its one byte.
                path = host.put(HOME + "\\sparse.zip", archive.getvalue()[:30 + len("a.txt") + 1])
                os.truncate(path, SCANNED_BYTES)
                out = host.path(HOME + "\\out")

                def scanning():
                    # The scan holds the archive open while it reads.
                    fds = "/proc/%d/fd" % host.run.process.pid
                    return any(os.path.realpath(os.path.join(fds, fd)) == path for fd in os.listdir(fds))

                self.run_and_stop(host, sig, "SITE UNZIP FIL:C:/homes/alice/sparse.zip DIR:C:/homes/alice/out LST:",
                                  scanning, lambda: self.assertEqual(os.listdir(out), []))


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
