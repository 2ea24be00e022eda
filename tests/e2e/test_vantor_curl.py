"""curl against the real program, as a person would try it: a named login that lists,
downloads and uploads in its home folder, an anonymous login that may only read, and a
refused upload outside the rights."""

import os
import subprocess
import tempfile
import unittest

import vantorhost
from vantorhost import Vantor, user_line

TIMEOUT = 30


def curl(*args):
    done = subprocess.run(["curl", "-s", "-S", "--max-time", "20", *args], capture_output=True, timeout=TIMEOUT)
    return done.returncode, done.stdout


class Curl(unittest.TestCase):
    def test_named_and_anonymous(self):
        users = [user_line("demo", "demo", "C:\\ftp\\demo", "rw----rw--", root="True"),
                 user_line("anonymous", "", "C:\\ftp\\pub", "r-----r---", root="True")]
        with Vantor(users) as server, tempfile.TemporaryDirectory() as local:
            server.put("C:\\ftp\\demo\\hello.txt", b"hello\n")
            server.put("C:\\ftp\\pub\\readme.txt", b"read me\n")
            url = "ftp://127.0.0.1:%d/" % server.port
            code, listing = curl(url, "--user", "demo:demo")
            self.assertEqual(code, 0)
            self.assertIn(b" hello.txt\n", listing)
            self.assertEqual(curl(url + "hello.txt", "--user", "demo:demo"), (0, b"hello\n"))
            upload = os.path.join(local, "up.txt")
            with open(upload, "wb") as f:
                f.write(b"uploaded\n")
            self.assertEqual(curl("-T", upload, url, "--user", "demo:demo")[0], 0)
            with open(server.path("C:\\ftp\\demo\\up.txt"), "rb") as f:
                self.assertEqual(f.read(), b"uploaded\n")
            anonymous = ["--user", "anonymous:guest@example.com"]
            self.assertEqual(curl(url + "readme.txt", *anonymous), (0, b"read me\n"))
            # 25: the server refused the upload.
            self.assertEqual(curl("-T", upload, url, *anonymous)[0], 25)
            self.assertFalse(os.path.exists(server.path("C:\\ftp\\pub\\up.txt")))
            self.assertEqual(curl(url, "--user", "demo:wrong")[0], 67)


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
