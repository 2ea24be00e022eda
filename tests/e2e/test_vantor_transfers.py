"""The real program's transfers with Python's ftplib, commands sent one by one as a client
sends them: a transfer command whose passive connection comes after other commands
(NOOP, TYPE I, PWD) still runs, and ABOR ends a waiting one; listings of a folder of
200,000 entries that nobody reads cost the server no memory and end after the data
connection's time-out with their failure reply, listings in flight that are read no more
hold little; 40 listings at once share a few threads;
a download whose client never reads and an upload whose client never sends end after the
stall time-out, and their sessions are then idle. An upload over a file empties it at
once, so that a server killed half way leaves the new bytes alone, never the old file's
size with new bytes in front; and a passive port is listened on at the address the client
reached, not on every interface."""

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
from vantorhost import Vantor, lnk_bytes, user_line, wait_for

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


def sanitized(pid):
    """Whether the process runs with the address sanitizer, whose quarantine of freed
    memory makes its resident size no measure of what the program holds."""
    with open("/proc/%d/maps" % pid) as f:
        return any("libasan" in line for line in f)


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


class StalledTransfers(unittest.TestCase):
    def test_transfers_that_move_nothing_end_and_free_their_place(self):
        stalled = "426 Connection closed; no data moved in time."
        idle = "421 No command in time, closing control connection."
        environment = {"VANTOR_STALL_TIMEOUT": "2", "VANTOR_IDLE_TIMEOUT": "4"}
        with Vantor(BOB, environment=environment) as server:
            server.put("C:\\ftp\\bob\\big.bin", b"\0" * (64 * 1024 * 1024))
            downloader, uploader = connect(server), connect(server)
            address = passive(downloader)
            # A small receive window, never read: it closes at once and stays closed.
            never_read = socket.socket()
            never_read.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            never_read.settimeout(TIMEOUT)
            never_read.connect(address)
            self.assertTrue(downloader.sendcmd("RETR big.bin").startswith("150 "))
            never_sent = open_data(passive(uploader))
            self.assertTrue(uploader.sendcmd("STOR up.bin").startswith("150 "))
            try:
                for ftp in (downloader, uploader):
                    self.assertEqual(ftp.getline(), stalled)
                # The session is free for its next command, then idle like any other.
                self.assertEqual(uploader.voidcmd("NOOP"), "200 Ok. Parameter was ''.")
                for ftp in (downloader, uploader):
                    self.assertEqual(ftp.getline(), idle)
                    self.assertRaises(EOFError, ftp.getline)
            finally:
                never_read.close()
                never_sent.close()
                downloader.close()
                uploader.close()


class ShortcutListings(unittest.TestCase):
    def test_listings_of_many_shortcuts_at_once_keep_their_lines(self):
        # Shortcuts of every kind, interleaved with plain files over many blocks, listed by
        # several clients at once: each line says what it said when one client listed alone.
        users = [user_line("bob", "pw", "C:\\ftp\\bob", "rwx---rw--")]
        kinds = {
            "file": ("-", lambda name: name + "->C:\\ftp\\bob\\own.txt"),
            "folder": ("d", lambda name: name + "->C:\\ftp\\bob\\docs"),
            "outside": ("-", lambda name: name),
            "chain": ("-", lambda name: name),
        }
        targets = {"file": "C:\\ftp\\bob\\own.txt", "folder": "C:\\ftp\\bob\\docs",
                   "outside": "C:\\secret\\passwd.txt", "chain": "C:\\ftp\\bob\\chain\\c00.lnk"}
        expected = {}
        with Vantor(users) as server:
            server.put("C:\\secret\\passwd.txt", b"secret")
            server.put("C:\\ftp\\bob\\own.txt", b"own")
            server.mkdir("C:\\ftp\\bob\\docs")
            server.mkdir("C:\\ftp\\bob\\chain")
            server.mkdir("C:\\ftp\\bob\\mixed")
            # A chain longer than the server follows.
            for i in range(20):
                server.put("C:\\ftp\\bob\\chain\\c%02d.lnk" % i,
                           lnk_bytes("C:\\ftp\\bob\\chain\\c%02d.lnk" % (i + 1)))
            for i in range(60):
                for kind, (permission, shown) in kinds.items():
                    name = "%03d-%s.lnk" % (i, kind)
                    server.put("C:\\ftp\\bob\\mixed\\" + name, lnk_bytes(targets[kind]))
                    expected[name] = (permission, shown(name))
                name = "%03d-plain.txt" % i
                server.put("C:\\ftp\\bob\\mixed\\" + name, b"")
                expected[name] = ("-", name)
            expected["."] = expected[".."] = ("d", None)
            clients = [vantorhost.login(server.port, "bob", "pw", TIMEOUT) for _ in range(8)]
            conns = []
            for ftp in clients:
                conns.append(open_data(passive(ftp)))
                ftp.putcmd("LIST mixed")
            for ftp, conn in zip(clients, conns):
                self.assertEqual(ftp.getline(), "150 Opening data connection for directory list.")
                lines = read_all(conn).decode("cp1252").split("\r\n")
                self.assertEqual(lines.pop(), "")
                self.assertEqual(ftp.getline(), "226 File sent ok")
                listed = {line[54:].split("->")[0]: (line[0], line[54:]) for line in lines}
                self.assertEqual(len(listed), len(lines))
                self.assertEqual(sorted(listed), sorted(expected))
                for name, (permission, shown) in expected.items():
                    self.assertEqual(listed[name], (permission, shown or name), name)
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

    def test_listings_in_flight_hold_little_memory_however_slowly_they_are_read(self):
        # Each one's first byte has come, then nothing more is read: its window closes,
        # with a block sent and unsent, one read ahead, and its search's run of names held.
        listings = 60
        clients = []
        try:
            for _ in range(listings):
                ftp = connect(self.server)
                address = passive(ftp)
                data = socket.socket()
                data.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                data.settimeout(TIMEOUT)
                data.connect(address)
                clients.append((ftp, data))
            before = status(self.pid(), "VmRSS")
            for ftp, data in clients:
                self.assertEqual(ftp.sendcmd("LIST"), "150 Opening data connection for directory list.")
                self.assertEqual(len(data.recv(1)), 1)
            # Far less than the 450 KiB each held when a run of names was 4,096 long and a
            # block 64 KiB.
            if not sanitized(self.pid()):
                self.assertLess(status(self.pid(), "VmRSS") - before, listings * 200, "kB for the listings")
        finally:
            for ftp, data in clients:
                data.close()
            for ftp, data in clients:
                self.assertTrue(ftp.getline().startswith("426 "))
                ftp.close()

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
