"""SITE RENAME from one drive to another against the real program, with drive D: a folder
of its own (VANTOR_DRIVE_D), on the same file system as C: and, where this machine allows
a mount namespace, on a file system of its own: the file goes to its final name in one
step, an unrelated file of the old name in the target folder stays as it was, a file of
the new name is never replaced, and a refused rename moves nothing. What lies on D: is
written and read through the server, which alone sees D: when it is a file system of its
own."""

import io
import os
import unittest

import vantorhost
from vantorhost import Vantor, dir_line, retr, user_line

TIMEOUT = 20
BOB = user_line("bob", "pw", "C:\\ftp\\bob", "rwxrwxrwrw", site="00000010000")
REFUSED = "501 Unable to fulfill the SITE RENAME request!"


class RenameToAnotherDrive(unittest.TestCase):
    def run_on(self, wrap_drive):
        # The drive's root is the virtual folder: it is there when bob logs in, and the
        # folder x inside it is made through the server.
        server = Vantor([BOB], dirs={"bob": [dir_line("D:\\", "d", rights="rwxrw")]})
        drive = os.path.join(server.tmp, "drive-d")
        os.makedirs(drive)
        server.environment["VANTOR_DRIVE_D"] = drive
        if wrap_drive:
            server.wrapper = wrap_drive(drive)
        for name in ("p", "c", "s"):
            server.put("C:\\ftp\\bob\\%s.txt" % name, name.encode())
        with server:
            ftp = vantorhost.login(server.port, "bob", "pw", TIMEOUT)
            self.addCleanup(ftp.close)

            def reply(line):
                ftp.putcmd(line)
                return ftp.getmultiline()

            def on_d():
                return sorted(set(ftp.nlst("D:/x")) - {".", ".."})

            def on_c():
                return sorted(os.listdir(server.path("C:\\ftp\\bob")))

            ftp.mkd("D:/x")
            ftp.storbinary("STOR D:/x/p.txt", io.BytesIO(b"unrelated"))
            ftp.storbinary("STOR D:/x/q.txt", io.BytesIO(b"q"))

            self.assertEqual(reply("SITE RENAME C:/ftp/bob/p.txt D:/x/new.txt"), "230 SITE RENAME command successful!")
            self.assertEqual(retr(ftp, "D:/x/p.txt"), b"unrelated")
            self.assertEqual(retr(ftp, "D:/x/new.txt"), b"p")
            self.assertEqual(on_c(), ["c.txt", "s.txt"])

            # Refused: the new name is taken. Nothing moved, nothing replaced.
            self.assertEqual(reply("SITE RENAME C:/ftp/bob/c.txt D:/x/q.txt"), REFUSED)
            self.assertEqual(retr(ftp, "D:/x/q.txt"), b"q")
            self.assertEqual(on_d(), ["new.txt", "p.txt", "q.txt"])
            # Refused: the target's folder does not exist.
            self.assertEqual(reply("SITE RENAME C:/ftp/bob/c.txt D:/x/none/c.txt"), REFUSED)
            self.assertEqual(on_c(), ["c.txt", "s.txt"])
            self.assertEqual(on_d(), ["new.txt", "p.txt", "q.txt"])

            self.assertEqual(reply("SITE RENAME C:/ftp/bob/s.txt D:/x/s.txt"), "230 SITE RENAME command successful!")
            self.assertEqual(reply("SITE RENAME D:/x/new.txt C:/ftp/bob/back.txt"),
                             "230 SITE RENAME command successful!")
            self.assertEqual(reply("SITE RENAME D:/x/q.txt C:/ftp/bob/c.txt"), REFUSED)
            self.assertEqual(on_d(), ["p.txt", "q.txt", "s.txt"])
            self.assertEqual(on_c(), ["back.txt", "c.txt"])
            with open(server.path("C:\\ftp\\bob\\back.txt"), "rb") as f:
                self.assertEqual(f.read(), b"p")
            self.assertEqual(retr(ftp, "D:/x/s.txt"), b"s")
            self.assertEqual(retr(ftp, "C:/ftp/bob/c.txt"), b"c")
            ftp.quit()

    def test_to_a_drive_on_the_same_file_system(self):
        self.run_on(None)

    def test_to_a_drive_on_another_file_system(self):
        if not vantorhost.small_disk_possible():
            self.skipTest("no mount namespace for a file system of its own on this machine")
        self.run_on(lambda folder: vantorhost.small_disk(folder, 16 << 20))


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
