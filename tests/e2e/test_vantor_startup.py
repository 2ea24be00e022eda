"""How the real program starts, headless: one instance per user, known by the lock that the
running one holds (a start after kill -9 serves, whatever live process now has the dead
one's number; a start while one runs gives way and ends failed), the listening address of
the settings, and the demo folder of ./scripts/run, which serves this machine's loopback
address only and keeps its account file from other users."""

import os
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import unittest

import vantorhost
from vantorhost import START_TIMEOUT, Process, Vantor, free_port, headless_env, user_line

TIMEOUT = 20
DEMO_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "demo-folder")
GIVES_WAY = b"Vantor is already running; this instance ends.\n"


def accepts(address, port):
    """Whether a connection to address:port (a loopback address) is taken."""
    try:
        socket.create_connection((address, port), timeout=TIMEOUT).close()
        return True
    except ConnectionRefusedError:
        return False


class SingleInstance(unittest.TestCase):
    def second_start(self, server):
        """Another start as the same user: its exit code and its run."""
        run = Process(Vantor(tmp=server.tmp).env())
        return run.wait(), run

    def test_a_start_gives_way_while_one_runs_and_serves_once_the_runner_was_killed(self):
        users = [user_line("bob", "pw", "C:\\ftp\\bob", "rw----rw--")]
        server = Vantor(users)
        self.addCleanup(subprocess.run, ["rm", "-rf", server.tmp], check=False)
        self.addCleanup(server.stop)
        server.start()
        # It did not start: a script that ran it learns so, and nothing listens.
        code, run = self.second_start(server)
        self.assertEqual(code, 1, run.output())
        self.assertEqual(run.errors, GIVES_WAY)
        self.assertIsNone(run.port, run.lines)

        # Killed, the runner leaves its record behind, its number taken by a live process
        # of another program by now: that counts for nothing.
        record = os.path.join(server.tmp, "runtime", "vantor-locks", "Vantor")
        with open(record) as f:
            self.assertEqual(int(f.read()), server.run.process.pid)
        server.run.process.send_signal(signal.SIGKILL)
        server.run.process.wait(TIMEOUT)
        stranger = subprocess.Popen(["sleep", "60"])
        self.addCleanup(stranger.wait)
        self.addCleanup(stranger.kill)
        with open(record, "w") as f:
            f.write("%d\n" % stranger.pid)
        server.stop()
        again = Vantor(users, tmp=server.tmp)
        self.addCleanup(again.stop)
        again.start()
        self.assertEqual(vantorhost.login(again.port, "bob", "pw", TIMEOUT).quit()[:3], "221")
        # And the one that serves now keeps the next one away in its turn.
        code, run = self.second_start(again)
        self.assertEqual((code, run.errors, run.port), (1, GIVES_WAY, None))
        again.stop_cleanly()


class ListeningAddress(unittest.TestCase):
    def test_the_server_listens_on_the_address_of_its_settings(self):
        # (sAddress, accepted on 127.0.0.1, accepted on 127.0.0.2, written back)
        cases = [(None, True, True, "0.0.0.0"),
                 ("", True, True, "0.0.0.0"),
                 ("127.0.0.1", True, False, "127.0.0.1"),
                 ("127.0.0.2", False, True, "127.0.0.2")]
        for address, first, second, written in cases:
            with self.subTest(address=address):
                settings = {} if address is None else {"StartUp": {"sAddress": address}}
                with Vantor(settings=settings) as server:
                    self.assertEqual(accepts("127.0.0.1", server.port), first)
                    self.assertEqual(accepts("127.0.0.2", server.port), second)
                    self.assertEqual(server.stop(), 0)
                    self.assertIn(("\r\nsAddress=%s\r\n" % written).encode(), server.read("vantor.ini"))


class DemoFolder(unittest.TestCase):
    def test_the_demo_serves_loopback_only_and_keeps_its_accounts_to_its_owner(self):
        tmp = tempfile.TemporaryDirectory(prefix="vantor-e2e-")
        self.addCleanup(tmp.cleanup)
        home = os.path.join(tmp.name, "run")
        port = free_port()
        # Whatever the user's umask lets others read.
        old = os.umask(0o022)
        try:
            subprocess.run([sys.executable, DEMO_FOLDER, home, str(port)], check=True, timeout=TIMEOUT)
        finally:
            os.umask(old)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(home, "Users.dat")).st_mode), 0o600)
        run = Process(headless_env(tmp.name, home))
        self.addCleanup(run.stop)
        self.assertEqual(run.wait_ready(START_TIMEOUT), port, run.output())
        self.assertTrue(accepts("127.0.0.1", port))
        self.assertFalse(accepts("127.0.0.2", port))
        vantorhost.login(port, "demo", "demo", TIMEOUT).quit()
        self.assertEqual(run.stop(), 0, run.output())


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
