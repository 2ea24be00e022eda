"""The real program against clients that never get a login or hold their places: a
password guesser that pipelines its tries (each refusal comes after a pause, the third ends
the connection), a guesser on several connections at once (every password of its address
waits its turn behind its pause), a guesser that hangs up when no "230" comes at once (it
has no password tried while the pause runs), connections that never log in (closed after
the login time-out, which VANTOR_LOGIN_TIMEOUT shortens here), one that pipelines commands
and reads no reply, one address that opens connection after connection (it gets a share of
the places), and logged-in sessions that sit idle (closed after the idle time-out, which
VANTOR_IDLE_TIMEOUT shortens here, unless they talk or download). Meanwhile other clients
are served at once."""

import select
import selectors
import socket
import struct
import time
import unittest

import vantorhost
from vantorhost import Vantor, user_line

TIMEOUT = 20
USERS = [user_line("bob", "right", "C:\\ftp\\bob", "rwx---rw--"),
         user_line("ann", "pw", "C:\\ftp\\ann", "rwx---rw--")]
# The program's figures: the pause after a refused password, and the connections one
# address may hold (a tenth of its 999 client places).
PAUSE = 1.0
ADDRESS_SHARE = 99


class RawClient:
    """A control connection read line by line, each line with the moment it came."""

    def __init__(self, port, source="127.0.0.1"):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT, source_address=(source, 0))
        self.file = self.sock.makefile("rb")

    def log_in(self, user, password):
        """The banner, USER and PASS; the reply to PASS."""
        self.line()
        self.send("USER " + user, "PASS " + password)
        self.line()
        return self.line()[0]

    def waiting(self):
        """Whether a reply waits to be read."""
        return bool(select.select([self.sock], [], [], 0)[0])

    def send(self, *lines):
        self.sock.sendall(b"".join(line.encode() + b"\r\n" for line in lines))

    def line(self):
        """The next line and when it came; "" at the end of the connection."""
        text = self.file.readline().decode("cp1252").rstrip("\r\n")
        return text, time.monotonic()

    def close(self):
        self.file.close()
        self.sock.close()


def login_reply(port, user, password, source="127.0.0.1"):
    """The reply to PASS on a connection of its own, closed then."""
    client = RawClient(port, source)
    try:
        return client.log_in(user, password)
    finally:
        client.close()


class QuickLoginTimeout(Vantor):
    def env(self):
        env = super().env()
        env["VANTOR_LOGIN_TIMEOUT"] = "2"
        return env


class Logins(unittest.TestCase):
    def test_refusals_wait_a_second_and_the_third_ends_the_connection(self):
        with Vantor(USERS) as server:
            server.mkdir("C:\\ftp\\ann")
            server.mkdir("C:\\ftp\\bob")
            other = vantorhost.login(server.port, "ann", "pw", TIMEOUT)
            guesser = RawClient(server.port)
            self.assertTrue(guesser.line()[0].startswith("220"))
            sent = time.monotonic()
            guesser.send("USER bob", "PASS a", "USER bob", "PASS b", "USER bob", "PASS c", "USER bob", "PASS right")
            self.assertEqual(guesser.line()[0], "331 Password required for bob.")
            # The loop serves the other client while the refusal waits.
            self.assertEqual(other.voidcmd("NOOP"), "200 Ok. Parameter was ''.")
            self.assertLess(time.monotonic() - sent, 0.8)
            replies, last = [], sent
            while True:
                text, when = guesser.line()
                if not text:
                    break
                replies.append(text)
                if text.startswith("530"):
                    self.assertGreater(when - last, 0.9, replies)
                    last = when
            self.assertEqual(replies, ["530 Login incorrect.", "331 Password required for bob.",
                                       "530 Login incorrect.", "331 Password required for bob.",
                                       "530 Login incorrect."])
            guesser.close()
            self.assertEqual(other.voidcmd("NOOP"), "200 Ok. Parameter was ''.")
            other.quit()
            # The right password after the third try was never looked at.
            log = server.log_once_it_holds("User 'bob' denied access!", 3, TIMEOUT)
            self.assertEqual(log.count("User 'bob' denied access!"), 3, log)
            self.assertNotIn("User 'bob' authenticated", log)

    def test_every_password_of_an_address_waits_its_turn_behind_its_pause(self):
        with Vantor(USERS) as server:
            server.mkdir("C:\\ftp\\ann")
            server.mkdir("C:\\ftp\\bob")
            # Guessers from 127.0.0.1, one from 127.0.0.2, and ann logs in from 127.0.0.1
            # while the guessers' pause runs. Each is sent once the server has read the
            # one before it, so that they queue in this order.
            logins = [("g1", "127.0.0.1", "bob", "a"), ("g2", "127.0.0.1", "bob", "b"),
                      ("elsewhere", "127.0.0.2", "bob", "d"), ("ann", "127.0.0.1", "ann", "pw"),
                      ("g3", "127.0.0.1", "bob", "c")]
            clients = {}
            for name, source, user, password in logins:
                clients[name] = RawClient(server.port, source)
                self.assertTrue(clients[name].line()[0].startswith("220"))
            sent = time.monotonic()
            for count, (name, source, user, password) in enumerate(logins, 1):
                clients[name].send("USER " + user, "PASS " + password)
                server.log_once_it_holds(" PASS ********", count, TIMEOUT)
            # The login replies in the order they came, from whichever connection. Read
            # from the sockets as the replies come: a reader with a buffer of its own could
            # take the 331 and the 230 that follows it at once, and the socket would not be
            # readable again for the 230.
            order, came = [], {}
            received = {name: b"" for name in clients}
            with selectors.DefaultSelector() as selector:
                for name, client in clients.items():
                    selector.register(client.sock, selectors.EVENT_READ, name)
                deadline = time.monotonic() + TIMEOUT
                while len(order) < len(logins) and time.monotonic() < deadline:
                    for key, _ in selector.select(timeout=1):
                        chunk = clients[key.data].sock.recv(4096)
                        received[key.data] += chunk
                        lines = received[key.data].split(b"\r\n")
                        final = [line for line in lines[:-1] if line.startswith((b"230", b"530"))]
                        if final or not chunk:
                            order.append(key.data + " " + (final[0][:3].decode() if final else "end"))
                            came[key.data] = time.monotonic() - sent
                            selector.unregister(key.fileobj)
            # 127.0.0.2 waited for its own pause only; ann's right password waited for the
            # two refusals of its address before it, and g3 for ann's turn and its own pause.
            self.assertEqual(order, ["g1 530", "elsewhere 530", "g2 530", "ann 230", "g3 530"])
            self.assertGreater(came["ann"], 2 * PAUSE - 0.2, came)
            for client in clients.values():
                client.close()
            log = server.log_once_it_holds("User 'bob' denied access!", 4, TIMEOUT)
            self.assertEqual(log.count("User 'bob' denied access!"), 4, log)

    def test_a_guesser_that_hangs_up_has_no_password_tried_while_the_pause_runs(self):
        with Vantor(USERS) as server:
            server.mkdir("C:\\ftp\\ann")
            server.mkdir("C:\\ftp\\bob")
            decided = lambda: sum("User 'bob' denied access!" in line or "User 'bob' authenticated" in line
                                  for line in server.run.lines)
            # Connection after connection, USER and a password, 50 ms for a "230", hang up.
            # The right password is the fifth, well inside the first pause; ann logs in
            # from elsewhere meanwhile.
            tries, found, ann = 30, [], None
            started = time.monotonic()
            for index in range(tries):
                guesser = RawClient(server.port)
                guesser.line()
                guesser.send("USER bob", "PASS " + ("right" if index == 4 else "guess%d" % index))
                guesser.line()
                if select.select([guesser.sock], [], [], 0.05)[0] and guesser.line()[0].startswith("230"):
                    found.append(index)
                guesser.close()
                if index == 10:
                    ann = login_reply(server.port, "ann", "pw", "127.0.0.2")
            guessing = time.monotonic() - started
            self.assertEqual(found, [])
            self.assertEqual(ann, "230 User ann logged in.")
            # A client of that address that waits for its answer: once its refusal is in the
            # log, every password sent before it has been decided, and once the refusal
            # comes the pauses are over.
            self.assertEqual(login_reply(server.port, "ann", "wrong"), "530 Login incorrect.")
            server.log_once_it_holds("User 'ann' denied access!", 1, TIMEOUT)
            self.assertLessEqual(decided(), 2 + int(guessing / PAUSE), "of %d in %.1f s" % (tries, guessing))
            # Nobody waits and no pause runs: a right password is answered at once again.
            asked = time.monotonic()
            self.assertEqual(login_reply(server.port, "bob", "right"), "230 User bob logged in.")
            self.assertLess(time.monotonic() - asked, PAUSE / 2)

    def test_connections_that_do_not_log_in_in_time_are_closed(self):
        with QuickLoginTimeout(USERS) as server:
            server.mkdir("C:\\ftp\\ann")
            silent = RawClient(server.port)
            started = time.monotonic()
            self.assertTrue(silent.line()[0].startswith("220"))
            user_only = RawClient(server.port)
            self.assertTrue(user_only.line()[0].startswith("220"))
            user_only.send("USER ann")
            self.assertEqual(user_only.line()[0], "331 Password required for ann.")
            logged_in = vantorhost.login(server.port, "ann", "pw", TIMEOUT)
            for client in (silent, user_only):
                text, when = client.line()
                self.assertEqual(text, "421 No login in time, closing control connection.")
                self.assertGreater(when - started, 1.8)
                self.assertEqual(client.line()[0], "", "closed after the reply")
                client.close()
            # The logged-in session stays, past the time-out, as long as it likes.
            time.sleep(0.5)
            self.assertEqual(logged_in.voidcmd("NOOP"), "200 Ok. Parameter was ''.")
            logged_in.quit()
            log = server.log_once_it_holds(" 421 No login in time, closing control connection.", 2, TIMEOUT)
            self.assertEqual(log.count(" 421 No login in time, closing control connection."), 2, log)

    def test_a_client_that_reads_no_reply_holds_little_and_is_closed_after_the_time_out(self):
        with QuickLoginTimeout(USERS) as server:
            server.mkdir("C:\\ftp\\ann")
            # A window of a few bytes, never read: the replies stay with the server.
            mute = socket.socket()
            mute.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1)
            mute.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)
            mute.connect(("127.0.0.1", server.port))
            mute.setblocking(False)
            # It pipelines NOOPs for as long as the server takes them. The server stops
            # reading them once their replies wait; reading on, it would take all 8 MiB and
            # keep 36 MiB of replies.
            noops, pushed, cap = b"NOOP\r\n" * 10000, 0, 8 * 1024 * 1024
            while pushed < cap and select.select([], [mute], [], 2)[1]:
                pushed += mute.send(noops)
            self.assertLess(pushed, 1024 * 1024)
            other = vantorhost.login(server.port, "ann", "pw", TIMEOUT)
            self.assertEqual(other.voidcmd("NOOP"), "200 Ok. Parameter was ''.")
            # No login in time: the reply cannot go out, and after a short grace the
            # connection is reset.
            deadline = time.monotonic() + TIMEOUT
            while mute.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0 and time.monotonic() < deadline:
                time.sleep(0.1)
            mute.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            mute.close()
            self.assertLess(time.monotonic(), deadline, "still connected")
            self.assertEqual(other.voidcmd("NOOP"), "200 Ok. Parameter was ''.")
            other.quit()
            server.log_once_it_holds(" 421 No login in time, closing control connection.", 1, TIMEOUT)



class Places(unittest.TestCase):
    def test_one_address_holds_a_share_of_the_places_and_others_are_served(self):
        with Vantor(USERS) as server:
            server.mkdir("C:\\ftp\\ann")
            server.mkdir("C:\\ftp\\bob")
            crowd = []
            try:
                # Idle logins from one address, for as long as it gets places (bounded).
                for _ in range(ADDRESS_SHARE + 20):
                    client = RawClient(server.port)
                    banner = client.line()[0]
                    if not banner.startswith("220"):
                        break
                    client.send("USER bob", "PASS right")
                    self.assertEqual(client.line()[0], "331 Password required for bob.")
                    self.assertEqual(client.line()[0], "230 User bob logged in.")
                    crowd.append(client)
                self.assertEqual(banner, "421 Too many connections from your address.")
                self.assertEqual(len(crowd), ADDRESS_SHARE)
                self.assertEqual(client.line()[0], "", "closed after the reply")
                client.close()
                # Another address is served.
                self.assertEqual(login_reply(server.port, "ann", "pw", "127.0.0.2"), "230 User ann logged in.")
                # One of the address's sessions ends: the address has a place again.
                leaving = crowd.pop(0)
                leaving.send("QUIT")
                self.assertEqual(leaving.line()[0], "221 Goodbye.")
                leaving.close()
                server.log_once_it_holds("127.0.0.1 disconnected", 2, TIMEOUT)
                self.assertEqual(login_reply(server.port, "bob", "right"), "230 User bob logged in.")
            finally:
                for client in crowd:
                    client.close()

    def test_idle_sessions_are_closed_but_not_while_they_download_or_talk(self):
        idle = 2
        with Vantor(USERS, environment={"VANTOR_IDLE_TIMEOUT": str(idle)}) as server:
            server.mkdir("C:\\ftp\\ann")
            size = 64 * 1024 * 1024
            with open(server.put("C:\\ftp\\bob\\large.bin", b""), "wb") as f:
                f.truncate(size)
            closing = "421 No command in time, closing control connection."
            quiet = RawClient(server.port)
            self.assertEqual(quiet.log_in("ann", "pw"), "230 User ann logged in.")
            quiet_since = time.monotonic()
            talking = vantorhost.login(server.port, "ann", "pw", TIMEOUT)
            downloading = vantorhost.login(server.port, "bob", "right", TIMEOUT)
            downloading.voidcmd("TYPE I")
            data = downloading.transfercmd("RETR large.bin")
            # For two and a half idle times: the download read slowly (far less than the
            # file and what the buffers hold), the talking session sends NOOP after NOOP.
            received, quiet_told = 0, None
            started = time.monotonic()
            while time.monotonic() - started < 2.5 * idle:
                received += len(data.recv(64 * 1024))
                self.assertEqual(talking.voidcmd("NOOP"), "200 Ok. Parameter was ''.")
                if quiet_told is None and quiet.waiting():
                    quiet_told = quiet.line()
                time.sleep(0.1)
            self.assertLess(received, size // 4, "the download still runs")
            talking.quit()
            self.assertFalse(downloading.sock in select.select([downloading.sock], [], [], 0)[0],
                             "nothing told while it downloads")
            self.assertIsNotNone(quiet_told)
            self.assertEqual(quiet_told[0], closing)
            self.assertGreater(quiet_told[1] - quiet_since, idle - 0.2)
            self.assertEqual(quiet.line()[0], "", "closed after the reply")
            quiet.close()
            # The download ends; then the session is as idle as any other.
            while True:
                chunk = data.recv(1024 * 1024)
                if not chunk:
                    break
                received += len(chunk)
            data.close()
            self.assertEqual(received, size)
            self.assertEqual(downloading.voidresp(), "226 File sent ok")
            ended = time.monotonic()
            self.assertEqual(downloading.getline(), closing)
            self.assertGreater(time.monotonic() - ended, idle - 0.2, "idle from the transfer's end on")
            downloading.close()
            log = server.log_once_it_holds(" " + closing, 2, TIMEOUT)
            self.assertEqual(log.count(" " + closing), 2, log)


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
