"""The real program with no display, as ./scripts/run starts it: the demo program folder
is made once and kept with what changed while the program ran; the program prints its
ready line once it accepts connections and its activity log on standard output, and
nothing on its error stream (no toolkit warnings)."""

import ftplib
import io
import os
import re
import socket
import subprocess
import sys
import tempfile
import unittest

import vantorhost
from vantorhost import START_TIMEOUT, Process, Vantor, headless_env, user_line
from vantorhost import login as connect

TIMEOUT = 20
STAMP = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: "
DEMO_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "demo-folder")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class DemoFolder(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="vantor-e2e-")
        self.addCleanup(self.tmp.cleanup)
        self.home = os.path.join(self.tmp.name, "run")
        self.port = None

    def make_folder(self):
        # A port the system picks, each run another.
        subprocess.run([sys.executable, DEMO_FOLDER, self.home, "0"], check=True, timeout=TIMEOUT)

    def start(self):
        run = Process(headless_env(self.tmp.name, self.home))
        self.port = run.wait_ready(START_TIMEOUT)
        self.assertIsNotNone(self.port, run.output())
        return run

    def test_demo_logins_work_and_a_second_start_keeps_what_changed(self):
        self.make_folder()
        run = self.start()
        ftp = connect(self.port, "demo", "demo")
        self.assertIn("hello.txt", ftp.nlst())
        ftp.storbinary("STOR up.txt", io.BytesIO(b"up"))
        # A change of the accounts made through the program itself.
        self.assertEqual(ftp.sendcmd("SITE PASSWD changed"), "230 SITE PASSWD command successful!")
        ftp.quit()
        ftp = connect(self.port, "anonymous", "guest@example.com")
        data = bytearray()
        ftp.retrbinary("RETR readme.txt", data.extend)
        self.assertTrue(data.startswith(b"Welcome to the Vantor demo."))
        with self.assertRaises(ftplib.error_perm):
            ftp.storbinary("STOR up.txt", io.BytesIO(b"up"))
        ftp.quit()
        self.assertEqual(run.stop(), 0, run.output())
        # A change of the settings made between runs.
        settings = os.path.join(self.home, "vantor.ini")
        written = read(settings)
        self.assertIn(b"\r\nAllow=1\r\n", written)
        with open(settings, "wb") as f:
            f.write(written.replace(b"\r\nAllow=1\r\n", b"\r\nAllow=0\r\n"))
        kept = {name: read(os.path.join(self.home, name)) for name in ("vantor.ini", "Users.dat")}
        self.make_folder()
        for name, data in kept.items():
            self.assertEqual(read(os.path.join(self.home, name)), data, name)
        self.assertEqual(read(os.path.join(self.home, "demo", "up.txt")), b"up")
        run = self.start()
        connect(self.port, "demo", "changed").quit()
        with self.assertRaises(ftplib.error_perm):
            connect(self.port, "demo", "demo")
        with self.assertRaises(ftplib.error_perm):
            connect(self.port, "anonymous", "guest@example.com")
        self.assertEqual(run.stop(), 0, run.output())


class StandardStreams(unittest.TestCase):
    def test_ready_line_and_activity_log_on_standard_output(self):
        with Vantor([user_line("bob", "secret", "C:\\ftp\\bob", "rw----rw--")]) as server:
            os.makedirs(server.path("C:\\ftp\\bob"))
            connect(server.port, "bob", "secret").quit()
            self.assertEqual(server.stop(), 0)
            run_lines = server.output.decode().splitlines()
        # No toolkit warnings, nothing else either.
        self.assertEqual(server.errors, b"")
        ready = "listening on port %d" % server.port
        self.assertEqual(run_lines.count(ready), 1, run_lines)
        log = [line for line in run_lines if line != ready]
        for line in log:
            self.assertRegex(line, "^" + STAMP)
        texts = [re.sub("^" + STAMP, "", line) for line in log]
        # The server's own line comes first; the ready line follows once it listens.
        self.assertEqual(texts[0], "Server started")
        self.assertEqual(run_lines.index(ready), 1)
        for text in ("127.0.0.1 connected", "127.0.0.1 USER bob", "127.0.0.1 PASS ********",
                     "127.0.0.1 User 'bob' authenticated", "127.0.0.1 disconnected"):
            self.assertIn(text, texts)
        self.assertEqual(texts[-1], "Server stopped")


    def test_names_sent_as_utf8_are_logged_as_sent(self):
        name = "\u00fcn\u00efcode\u2013\u2603.txt"
        with Vantor([user_line("bob", "secret", "C:\\ftp\\bob", "rw----rw--")]) as server:
            os.makedirs(server.path("C:\\ftp\\bob"))
            ftp = connect(server.port, "bob", "secret")
            ftp.encoding = "utf-8"
            ftp.storbinary("STOR " + name, io.BytesIO(b"snow"))
            ftp.quit()
            self.assertEqual(server.stop(), 0)
            # Stored under the bytes the client sent, and the logs keep them too.
            self.assertEqual(os.listdir(server.path("C:\\ftp\\bob")), [name])
            self.assertIn(("C:\\ftp\\bob\\" + name).encode(), server.read("FileCount.log"))
            texts = [re.sub("^" + STAMP, "", line) for line in server.output.decode().splitlines()]
        self.assertIn("127.0.0.1 STOR " + name, texts)
        self.assertIn("127.0.0.1 150 Opening data connection for %s." % name, texts)


class CannotListen(unittest.TestCase):
    def test_a_taken_port_ends_the_program_with_the_reason_on_standard_error(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            server = Vantor(settings={"StartUp": {"iPort": str(port)}})
            try:
                run = Process(server.env())
                code = run.wait(timeout=START_TIMEOUT)
            finally:
                subprocess.run(["rm", "-rf", server.tmp], check=False)
        self.assertEqual(code, 1, run.output())
        self.assertRegex(run.errors.decode(), r"^Error: Unable to start the FTP server\.\n\nReason: Cannot listen on "
                                              r"port %d: .*\nAddress already in use" % port)
        self.assertNotIn("Server started", "\n".join(run.lines))


def unused_x_display():
    """A display number no X server answers on here (no socket, no port)."""
    for number in range(77, 177):
        if os.path.exists("/tmp/.X11-unix/X%d" % number):
            continue
        with socket.socket() as probe:
            if probe.connect_ex(("127.0.0.1", 6000 + number)) != 0:
                return ":%d" % number
    raise RuntimeError("no free display number")


class UnreachableDisplay(unittest.TestCase):
    def test_a_display_that_cannot_be_opened_is_said_once_and_the_program_serves_without_it(self):
        for variable, value in (("DISPLAY", unused_x_display()), ("WAYLAND_DISPLAY", "vantor-no-such-wayland")):
            with self.subTest(variable=variable):
                server = Vantor([user_line("bob", "secret", "C:\\ftp\\bob", "rw----rw--")],
                                environment={variable: value})
                # As a remote shell leaves it: a display named, no window system chosen.
                server.env = lambda plain=server.env: {k: v for k, v in plain().items() if k != "QT_QPA_PLATFORM"}
                with server:
                    os.makedirs(server.path("C:\\ftp\\bob"))
                    connect(server.port, "bob", "secret").quit()
                    self.assertEqual(server.stop(), 0)
                self.assertEqual(server.errors.decode(),
                                 "Cannot open the display (%s=%s); running without one.\n" % (variable, value))
                self.assertIn("127.0.0.1 User 'bob' authenticated", server.output.decode())


class ResetsBeforeAccept(unittest.TestCase):
    def test_connections_reset_before_they_are_taken_are_dropped_quietly(self):
        with Vantor([user_line("bob", "secret", "C:\\ftp\\bob", "rw----rw--")]) as server:
            os.makedirs(server.path("C:\\ftp\\bob"))
            vantorhost.reset_before_taken(server.run, server.port, 500)
            # Taken after all of them, and served.
            connect(server.port, "bob", "secret").quit()
            self.assertEqual(server.stop(), 0)
        self.assertEqual(server.errors, b"")
        texts = [re.sub("^" + STAMP, "", line) for line in server.output.decode().splitlines()]
        self.assertEqual([text for text in texts if "reset" in text],
                         ["Connection reset before it was accepted (more go unlogged until a connection is accepted)"])
        self.assertEqual(texts.count("127.0.0.1 connected"), 1, texts)


class FirstStart(unittest.TestCase):
    def test_an_uninstalled_folder_starts_unattended_and_stays_uninstalled(self):
        # With no display the first-run wizard is answered Cancel at once: the program
        # serves with the settings it has and the wizard is due again next time.
        users = [user_line("bob", "secret", "C:\\ftp\\bob", "rw----rw--")]
        with Vantor(users, settings={"Setup": {"Installed": "0"}}) as server:
            os.makedirs(server.path("C:\\ftp\\bob"))
            connect(server.port, "bob", "secret").quit()
            self.assertEqual(server.stop(), 0)
            self.assertEqual(server.errors, b"Vantor installation....: no display to show it on; cancelled\n")
            self.assertIn(b"\r\nInstalled=0\r\n", server.read("vantor.ini"))


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
