"""The real program against clients that never get a login: a password guesser that
pipelines its tries (each refusal comes after a pause, the third ends the connection), a
guesser on several connections at once (its refusals share its address's pause),
connections that never log in (closed after the login time-out, which VANTOR_LOGIN_TIMEOUT
shortens here), and one that pipelines commands and reads no reply. Meanwhile another
client is served at once."""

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


class RawClient:
    """A control connection read line by line, each line with the moment it came."""

    def __init__(self, port, source="127.0.0.1"):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT, source_address=(source, 0))
        self.file = self.sock.makefile("rb")

    def send(self, *lines):
        self.sock.sendall(b"".join(line.encode() + b"\r\n" for line in lines))

    def line(self):
        """The next line and when it came; "" at the end of the connection."""
        text = self.file.readline().decode("cp1252").rstrip("\r\n")
        return text, time.monotonic()

    def close(self):
        self.file.close()
        self.sock.close()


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

    def test_refusals_from_one_address_come_one_pause_after_another(self):
        with Vantor(USERS) as server:
            server.mkdir("C:\\ftp\\ann")
            server.mkdir("C:\\ftp\\bob")
            # Three connections guess at once from 127.0.0.1, one from 127.0.0.2, and ann
            # logs in from 127.0.0.1 meanwhile.
            logins = [("g1", "127.0.0.1", "bob", "a"), ("g2", "127.0.0.1", "bob", "b"),
                      ("g3", "127.0.0.1", "bob", "c"), ("elsewhere", "127.0.0.2", "bob", "d"),
                      ("ann", "127.0.0.1", "ann", "pw")]
            clients = {}
            for name, source, user, password in logins:
                clients[name] = RawClient(server.port, source)
                self.assertTrue(clients[name].line()[0].startswith("220"))
            for name, source, user, password in logins:
                clients[name].send("USER " + user, "PASS " + password)
            # The login replies in the order they came, from whichever connection. Read
            # from the sockets as the replies come: a reader with a buffer of its own could
            # take the 331 and the 230 that follows it at once, and the socket would not be
            # readable again for the 230.
            order = []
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
                            selector.unregister(key.fileobj)
            self.assertEqual(order[0], "ann 230", order)
            guessers = [entry for entry in order if entry.startswith("g")]
            self.assertEqual(sorted(guessers), ["g1 530", "g2 530", "g3 530"], order)
            # 127.0.0.2 waited for its own pause only, not behind the second of 127.0.0.1.
            self.assertLess(order.index("elsewhere 530"), order.index(guessers[1]), order)
            for client in clients.values():
                client.close()
            log = server.log_once_it_holds("User 'bob' denied access!", 4, TIMEOUT)
            self.assertEqual(log.count("User 'bob' denied access!"), 4, log)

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


if __name__ == "__main__":
    vantorhost.program()
    unittest.main()
