"""curl against the engine through the test host: listings, downloads and uploads over
passive and active data connections, each transfer compared byte for byte."""

import os
import subprocess
import unittest

import ftphost
from ftphost import FtpHost, StreamComparer

TIMEOUT = 300


def curl(*args, stdin=None):
    return subprocess.run(["curl", "--silent", "--show-error", "--max-time", str(TIMEOUT), *args],
                          stdin=stdin, capture_output=True, timeout=TIMEOUT + 10)


class CurlClient(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = FtpHost(home_as_root=True).__enter__()
        cls.base = "ftp://user:pw@127.0.0.1:%d/" % cls.host.port
        os.mkdir(cls.host.path("pub"))
        os.mkdir(cls.host.path("incoming"))
        cls.files = {"empty.bin": 0, "random.bin": 1024 * 1024}
        for name, size in cls.files.items():
            ftphost.write_random(cls.host.path("pub", name), size, seed=size)

    @classmethod
    def tearDownClass(cls):
        cls.host.__exit__(None, None, None)

    def modes(self):
        # Passive first (EPSV is refused, so curl falls back to PASV), then PORT.
        return [("passive", []), ("active", ["--ftp-port", "127.0.0.1"])]

    def test_list(self):
        for mode, options in self.modes():
            result = curl(*options, self.base + "pub/")
            self.assertEqual(result.returncode, 0, (mode, result.stderr))
            names = [line.split()[-1] for line in result.stdout.decode().splitlines()]
            self.assertEqual(sorted(n for n in names if n not in (".", "..")), sorted(self.files), mode)
            listing = curl(*options, "--list-only", self.base + "pub/")
            self.assertEqual(sorted(listing.stdout.decode().split()), sorted([".", ".."] + list(self.files)))

    def test_download_and_upload(self):
        for mode, options in self.modes():
            for name in self.files:
                source = self.host.path("pub", name)
                down = os.path.join(self.host.tmp.name, "down-" + name)
                result = curl(*options, "--output", down, self.base + "pub/" + name)
                self.assertEqual(result.returncode, 0, (mode, name, result.stderr))
                self.assertTrue(ftphost.files_equal(source, down), (mode, name))
                target = "up-%s-%s" % (mode, name)
                result = curl(*options, "--upload-file", down, self.base + "incoming/" + target)
                self.assertEqual(result.returncode, 0, (mode, name, result.stderr))
                self.assertTrue(ftphost.files_equal(source, self.host.path("incoming", target)), (mode, name))
                os.remove(down)

    def test_head_finds_restarts_supported(self):
        # curl asks with REST 0 whether a download could be resumed.
        result = curl("--head", self.base + "pub/random.bin")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Accept-ranges: bytes", result.stdout.decode().splitlines())
        self.assertIn("Content-Length: %d" % self.files["random.bin"], result.stdout.decode().splitlines())

    def test_download_past_4_gib(self):
        big = self.host.path("big.bin")
        ftphost.write_big_sparse(big)
        process = subprocess.Popen(["curl", "--silent", "--show-error", "--max-time", str(TIMEOUT),
                                    self.base + "big.bin"], stdout=subprocess.PIPE)
        comparer = StreamComparer(big)
        while True:
            block = process.stdout.read(1 << 20)
            if not block:
                break
            comparer.feed(block)
        self.assertEqual(process.wait(timeout=TIMEOUT), 0)
        self.assertEqual(comparer.count, ftphost.BIG_SIZE)
        self.assertTrue(comparer.finish())
        os.remove(big)


if __name__ == "__main__":
    ftphost.host_binary()
    unittest.main()
