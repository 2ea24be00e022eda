"""The real program's transfers with Python's ftplib, commands sent one by one as a client
sends them: a transfer command whose passive connection comes after other commands
(NOOP, TYPE I, PWD) still runs, and ABOR ends a waiting one; listings of a folder of
200,000 entries that nobody reads cost the server no memory and end after the data
connection's time-out with their failure reply; 40 listings at once share a few threads.
An upload over a file empties it at once, so that a server killed half way leaves the new
bytes alone, never the old file's size with new bytes in front; and a passive port is
listened on at the address the client reached, not on every interface."""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

import vantorhost
from vantorhost import Vantor, user_line, wait_for

TIMEOUT = 60
BOB = [user_line("bob", "pw", "C:\\ftp\\bob", "rwx---rw--", root="True")]
ENTRIES = 200000


def connect(server):
    return vantorhost.login(server.port, "bob", "pw", TIMEOUT)


def passive(ftp):
    """PASV; the connection to the port it offers is made later, by open_data."""
    return ftp.makepasv()


def open_data(address):
    return socket.create_connection(address, timeout=TIMEOUT)


def read_all(conn):
    data = bytearray()
    while True:
        block = conn.recv(65536)
        if not block:
            break
        data += block
    conn.close()
    return bytes(data)


def status(pid, key):
    """A number of the process's /proc status (kB for the sizes)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise KeyError(key)


class CommandsBeforeTheConnection(unittest.TestCase):
    def test_a_transfer_keeps_what_it_is_until_its_connection_comes(self):
        content = os.urandom(300 * 1024)
        with Vantor(BOB) as server:
            server.put("C:\\ftp\\bob\\hello.txt", content)
            ftp = connect(server)
            for between, reply in (("NOOP", "200"), ("TYPE I", "200"), ("PWD", "257")):
                with self.subTest(between=between):
                    address = passive(ftp)
                    self.assertTrue(ftp.sendcmd("RETR hello.txt").startswith("150 "))
                    self.assertTrue(ftp.sendcmd(between).startswith(reply))
                    self.assertTrue(read_all(open_data(address)) == content)
                    self.assertEqual(ftp.voidresp(), "226 File sent ok")

                    address = passive(ftp)
                    self.assertTrue(ftp.sendcmd("STOR up.bin").startswith("150 "))
                    self.assertTrue(ftp.sendcmd(between).startswith(reply))
                    conn = open_data(address)
                    conn.sendall(content)
                    conn.close()
                    self.assertEqual(ftp.voidresp(), "226 File received ok")
                    with open(server.path("C:\\ftp\\bob\\up.bin"), "rb") as f:
                        self.assertTrue(f.read() == content)

                    address = passive(ftp)
                    self.assertTrue(ftp.sendcmd("LIST").startswith("150 "))
                    self.assertTrue(ftp.sendcmd(between).startswith(reply))
                    listing = read_all(open_data(address)).decode()
                    self.assertEqual(ftp.voidresp(), "226 File sent ok")
                    self.assertIn(" hello.txt\r\n", listing)
                    self.assertIn(" up.bin\r\n", listing)

            # ABOR ends a transfer that waits for its connection; the next one runs.
            passive(ftp)
            self.assertTrue(ftp.sendcmd("RETR hello.txt").startswith("150 "))
            ftp.putcmd("ABOR")
            self.assertEqual(ftp.getline(), "426 Connection closed; ABORT requested by client.")
            self.assertEqual(ftp.getline(), "225 ABOR command successful.")
            received = bytearray()
            ftp.retrbinary("RETR hello.txt", received.extend)
            self.assertTrue(bytes(received) == content)
            ftp.quit()


class LargeFolders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A folder of memory where there is one: 200,000 entries are made there in a
        # moment, where a disk may take a minute.
        cls.tmp = tempfile.mkdtemp(prefix="vantor-e2e-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
        cls.server = Vantor(BOB, environment={"VANTOR_DATA_TIMEOUT": "2"}, tmp=cls.tmp)
        home = cls.server.path("C:\\ftp\\bob")
        os.makedirs(home)
        for i in range(ENTRIES):
            os.close(os.open(os.path.join(home, "a-file-with-a-long-name-%07d.txt" % i), os.O_CREAT | os.O_WRONLY))
        cls.server.start()

    @classmethod
    def tearDownClass(cls):
        try:
            cls.server.__exit__(None, None, None)
        finally:
            shutil.rmtree(cls.tmp, ignore_errors=True)

    def pid(self):
        return self.server.run.process.pid

    def test_listings_nobody_reads_cost_no_memory_and_end_after_the_time_out(self):
        before = status(self.pid(), "VmRSS")
        clients = []
        try:
            for _ in range(20):
                ftp = connect(self.server)
                clients.append(ftp)
                passive(ftp)
                # The reply comes once the listing may start (before, once it was built).
                self.assertEqual(ftp.sendcmd("LIST"), "150 Opening data connection for directory list.")
            grown = status(self.pid(), "VmRSS") - before
            self.assertLess(grown, 60 * 1024, "kB for 20 listings nobody reads")
            # Nobody came for them: each fails after the data connection's time-out.
            for ftp in clients:
                self.assertEqual(ftp.getline(), "501 Cannot RETR. Data connection never opened")
                self.assertEqual(ftp.voidcmd("NOOP"), "200 Ok. Parameter was ''.")
        finally:
            left = len([line for line in self.server.run.lines if " disconnected" in line])
            for ftp in clients:
                ftp.close()
        wait_for(lambda: len([line for line in self.server.run.lines if " disconnected" in line]) >= left + 20,
                 "the 20 clients gone", TIMEOUT)
        self.assertLess(status(self.pid(), "VmRSS") - before, 60 * 1024, "kB after the clients closed")

    def test_forty_listings_at_once_share_a_few_threads(self):
        threads = status(self.pid(), "Threads")
        peak = [threads]
        done = threading.Event()

        def watch():
            while not done.is_set():
                peak[0] = max(peak[0], status(self.pid(), "Threads"))
                time.sleep(0.002)

        watcher = threading.Thread(target=watch)
        watcher.start()
        clients, conns = [], []
        try:
            for _ in range(40):
                ftp = connect(self.server)
                clients.append(ftp)
                conns.append(open_data(passive(ftp)))
            # All forty at once.
            for ftp in clients:
                ftp.putcmd("NLST")
            for ftp in clients:
                self.assertEqual(ftp.getline(), "150 Opening data connection for directory list.")
            # Every listing is under way: its first bytes have come, and it waits for its
            # reader (far more than the connection's buffers hold is still to come).
            for conn in conns:
                self.assertGreater(len(conn.recv(65536)), 0)
            for conn in conns:
                conn.close()
            for ftp in clients:
                self.assertTrue(ftp.getline().startswith("426 "))
        finally:
            done.set()
            watcher.join()
            for ftp in clients:
                ftp.close()
        # The work pool's threads at most, and a few to spare; a thread per listing would
        # add forty.
        self.assertLessEqual(peak[0] - threads, 8)


class UploadOverAFile(unittest.TestCase):
    OLD, NEW = 50 << 20, 20 << 20

    def test_a_server_killed_half_way_leaves_no_file_of_the_old_size(self):
        with Vantor(BOB) as server:
            target = server.put("C:\\ftp\\bob\\big.bin", b"A" * self.OLD)
            ftp = connect(server)
            ftp.voidcmd("TYPE I")
            conn = ftp.transfercmd("STOR big.bin")
            # Paced by hand: a first MiB, then nothing more until the server has written
            # it, then the kill while the rest would still be under way.
            conn.sendall(b"B" * (1 << 20))

            def written():
                with open(target, "rb") as f:
                    return f.read(1) == b"B"
            wait_for(written, "the upload's first bytes in the file", TIMEOUT)
            server.run.process.send_signal(signal.SIGKILL)
            server.run.wait()
            server.run = None
            conn.close()
            ftp.close()
            with open(target, "rb") as f:
                content = f.read()
            self.assertLessEqual(len(content), self.NEW)
            self.assertEqual(content, b"B" * len(content))


class PassiveListener(unittest.TestCase):
    def test_a_passive_port_is_listened_on_at_the_address_the_client_reached(self):
        with Vantor(BOB, settings={"StartUp": {"sAddress": "127.0.0.1"}}) as server:
            server.mkdir("C:\\ftp\\bob")
            ftp = connect(server)
            try:
                _, port = passive(ftp)
                listeners = subprocess.run(["ss", "-Hltn", "sport = :%d" % port], capture_output=True, text=True,
                                           timeout=TIMEOUT, check=True).stdout.split()
                self.assertIn("127.0.0.1:%d" % port, listeners)
                self.assertNotIn("0.0.0.0:%d" % port, listeners)
            finally:
                ftp.close()


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
