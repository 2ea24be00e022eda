"""The real program where clients contend for what it holds: two uploads to one name (curl,
one of them slowed down so that they overlap) and a download of a file still being
uploaded; a process that runs out of descriptors; downloads whose clients hang up or reset
their data connections half way; and a listing of a folder of 50,000 files and chained
shortcuts. Through all of it the loop goes on serving the other clients."""

import ftplib
import io
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import vantorhost
from vantorhost import drop_downloads, lnk_bytes, Vantor, user_line, wait_for

TIMEOUT = 30
BOB = [user_line("bob", "pw", "C:\\ftp\\bob", "rwx---rw--", root="True")]


def connect(server):
    return vantorhost.login(server.port, "bob", "pw", TIMEOUT)


def activity(server, text):
    """The activity-log lines so far that hold text."""
    return [line for line in server.run.lines if text in line]


class SharedFiles(unittest.TestCase):
    def test_the_second_upload_to_one_name_fails_at_its_start(self):
        with Vantor(BOB) as server, tempfile.TemporaryDirectory() as local:
            server.mkdir("C:\\ftp\\bob")
            first, second = os.path.join(local, "first.bin"), os.path.join(local, "second.bin")
            with open(first, "wb") as f:
                f.write(os.urandom(768 * 1024))
            with open(second, "wb") as f:
                f.write(os.urandom(512 * 1024))
            url = "ftp://127.0.0.1:%d/same.bin" % server.port
            target = server.path("C:\\ftp\\bob\\same.bin")
            curl = ["curl", "-s", "-S", "--max-time", "25", "--user", "bob:pw"]
            slow = subprocess.Popen(curl + ["--limit-rate", "256K", "-T", first, url],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            try:
                # The first upload holds the file once its first bytes are written.
                wait_for(lambda: os.path.exists(target) and os.path.getsize(target) > 0, "the first bytes written",
                         TIMEOUT)
                fast = subprocess.run(curl + ["-T", second, url], capture_output=True, timeout=TIMEOUT)
                self.assertNotEqual(fast.returncode, 0, fast.stderr)
                # A download of the file while it is written fails the same way.
                ftp = connect(server)
                with self.assertRaises(ftplib.error_perm) as refused:
                    ftp.retrbinary("RETR same.bin", io.BytesIO().write)
                # As the client names it: its home is its root.
                self.assertEqual(str(refused.exception), "501 Cannot RETR. Cannot open file /same.bin")
                self.assertEqual(ftp.voidcmd("NOOP"), "200 Ok. Parameter was ''.")
                ftp.quit()
                _, errors = slow.communicate(timeout=TIMEOUT)
                self.assertEqual(slow.returncode, 0, errors)
            finally:
                if slow.poll() is None:
                    slow.kill()
                    slow.communicate()
            with open(target, "rb") as f, open(first, "rb") as source:
                self.assertTrue(f.read() == source.read(), "the file is the first upload, whole")
            # The log's lines come on the program's output, which is read as it comes: the
            # line of the reply that ended curl's upload may still be on its way.
            wait_for(lambda: len(activity(server, "226 File received ok")) == 1, "the upload's 226 in the log",
                     TIMEOUT)
            refusals = activity(server, "426 Connection closed; Cannot create file /same.bin.")
            self.assertEqual(len(refusals), 1, server.run.lines)
            # Once the upload has ended the file is free again.
            self.assertEqual(subprocess.run(curl + ["-T", second, url], capture_output=True,
                                            timeout=TIMEOUT).returncode, 0)
            with open(target, "rb") as f, open(second, "rb") as source:
                self.assertTrue(f.read() == source.read())


def limited(descriptors):
    """A wrapper that runs the program with at most this many open descriptors (soft and
    hard limit alike, so that raising its own limit gains it nothing)."""
    script = ("import os, resource, sys; resource.setrlimit(resource.RLIMIT_NOFILE, (%d, %d)); "
              "os.execv(sys.argv[1], sys.argv[1:])" % (descriptors, descriptors))
    return [sys.executable, "-c", script]


def banner(sock, timeout):
    """The greeting, or None when none comes within timeout seconds."""
    sock.settimeout(timeout)
    try:
        return sock.recv(200) or None
    except socket.timeout:
        return None


def connect_raw(port, source="127.0.0.1"):
    return socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT, source_address=(source, 0))


class Descriptors(unittest.TestCase):
    def test_no_descriptor_left_pauses_accepting_and_it_resumes_by_itself(self):
        server = Vantor(BOB, wrapper=limited(96))
        server.put("C:\\ftp\\bob\\a.txt", b"served")
        fillers = []
        with server:
            keeper = connect(server)
            # Its passive listener is one descriptor that a PORT gives back, with no
            # client leaving.
            keeper.sendcmd("PASV")
            waiting = None
            for i in range(120):
                # Ten an address: one address may have no more waiting for their login.
                sock = connect_raw(server.port, "127.0.5.%d" % (1 + i // 10))
                if banner(sock, 3) is None:
                    waiting = sock
                    break
                fillers.append(sock)
            self.assertIsNotNone(waiting, "the descriptors never ran out")
            try:
                # The loop serves the clients it has while the new one waits.
                time.sleep(1.2)
                self.assertEqual(keeper.voidcmd("NOOP"), "200 Ok. Parameter was ''.")
                self.assertIsNone(banner(waiting, 0.5))
                # A descriptor given back (not by a client leaving) is found after a pause.
                keeper.sendcmd("PORT 127,0,0,1,4,1")
                self.assertIsNotNone(banner(waiting, 5))
                fillers.append(waiting)
                # Out again; clients that leave make room for the next one at once.
                waiting = connect_raw(server.port)
                self.assertIsNone(banner(waiting, 1.5))
                left = len(activity(server, " disconnected"))
                for sock in fillers[:6]:
                    sock.close()
                del fillers[:6]
                self.assertIsNotNone(banner(waiting, 5))
                fillers.append(waiting)
                # The next client comes once the server has let all six go: before, it
                # would find no descriptor again for a moment, a third episode.
                wait_for(lambda: len(activity(server, " disconnected")) == left + 6, "six clients gone", TIMEOUT)
                ftp = connect(server)
                data = io.BytesIO()
                ftp.retrbinary("RETR a.txt", data.write)
                self.assertEqual(data.getvalue(), b"served")
                ftp.quit()
                keeper.quit()
            finally:
                for sock in fillers:
                    sock.close()
        # Each of the two episodes was logged once, not once per try, and no box (or its
        # text on the error stream) told of it.
        logged = [line for line in server.output.decode().splitlines()
                  if line.endswith(": Cannot accept a connection: error 10024, Too many open files")]
        self.assertEqual(len(logged), 2, server.output[-2000:])
        self.assertNotIn(b"Too many open files", server.errors)


class BrokenDownloads(unittest.TestCase):
    def test_clients_that_drop_their_downloads_leave_the_server_serving(self):
        with Vantor(BOB) as server:
            with open(server.put("C:\\ftp\\bob\\large.bin", b""), "wb") as f:
                f.truncate(64 * 1024 * 1024)
            drop_downloads(lambda: connect(server), "large.bin")
            ftp = connect(server)
            self.assertIn("large.bin", ftp.nlst())
            self.assertEqual(ftp.size("large.bin"), 64 * 1024 * 1024)
            ftp.quit()


class LargeListings(unittest.TestCase):
    def test_other_clients_are_served_while_a_large_folder_is_listed(self):
        files, shortcuts = 50000, 2000
        with Vantor(BOB) as server:
            home = server.path("C:\\ftp\\bob")
            os.makedirs(home)
            for i in range(files):
                os.close(os.open(os.path.join(home, "f%05d.txt" % i), os.O_CREAT | os.O_WRONLY))
            # Shortcuts in chains of eight, each read on the way to its file.
            for i in range(shortcuts):
                target = "l%05d.lnk" % (i + 1) if (i + 1) % 8 else "f%05d.txt" % i
                with open(os.path.join(home, "l%05d.lnk" % i), "wb") as f:
                    f.write(lnk_bytes("C:\\ftp\\bob\\" + target))
            lister = connect(server)
            # The other client, from 127.0.0.2: its lines in the log are its own.
            other = ftplib.FTP(source_address=("127.0.0.2", 0))
            other.connect("127.0.0.1", server.port, timeout=TIMEOUT)
            done = threading.Event()

            def ping():
                while not done.is_set():
                    other.voidcmd("NOOP")

            pinger = threading.Thread(target=ping)
            pinger.start()
            try:
                listing = []
                lister.retrlines("LIST", listing.append)
            finally:
                done.set()
                pinger.join(TIMEOUT)
            other.quit()
            lister.quit()
            self.assertEqual(len(listing), files + shortcuts + 2, "with . and ..")
            self.assertEqual(sum("->" in line for line in listing), shortcuts)
            # Order of events in the log: the other client was answered between the
            # listing's 150 and its 226, while the listing was being read and sent.
            server.log_once_it_holds("127.0.0.1 226 File sent ok", 1, TIMEOUT)
            texts = [re.sub(r"^[\d: -]+: ", "", line) for line in server.run.lines]
            start = texts.index("127.0.0.1 150 Opening data connection for directory list.")
            sent = texts.index("127.0.0.1 226 File sent ok")
            between = [text for text in texts[start:sent] if text.startswith("127.0.0.2 200 Ok.")]
            self.assertGreater(len(between), 0, texts[start:sent + 1][:20])


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
