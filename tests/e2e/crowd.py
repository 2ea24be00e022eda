"""Crowds of loopback addresses (127.x.y.z) against the real program, for the tests and
the benchmarks of what one user meets while a crowd guesses passwords or holds places:
connections read line by line, the login of the account demo/demo timed, places held by
connections that never log in, and the guessing crowd.

As a program, it is the crowd itself, run apart from the test so that neither slows the
other down:

    python3 crowd.py flood PORT SECONDS HANGUPS STAYERS

guesses wrong passwords on PORT of 127.0.0.1 for SECONDS (and MAX_CONNECTIONS connections
at most), each connection from a random address of 127.1.0.0-127.254.255.255: HANGUPS
connections at a time send one wrong password and hang up once it has been read (its
"331" came), and STAYERS connections at a time send three at once and stay until the
server closes them. It prints one line,
"refused N stayed M": the connections that hung up after their password was read, and
those that sent their three to stay. SIGTERM stops it early."""

import errno
import random
import selectors
import signal
import socket
import subprocess
import sys
import time

# The connections one flood makes at most, whatever its time.
MAX_CONNECTIONS = 400000
HANGUP = b"USER guess\r\nPASS wrong\r\n"
STAY = b"USER guess\r\nPASS wrong1\r\nUSER guess\r\nPASS wrong2\r\nUSER guess\r\nPASS wrong3\r\n"


def connect(port, source, timeout=60):
    """A control connection from source, as the (socket, bytes not yet taken) pair that
    line() reads."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=timeout, source_address=(source, 0))
    return sock, b""


def line(client):
    """The next reply line of a (socket, bytes not yet taken) pair; "" at the end."""
    sock, pending = client
    while b"\r\n" not in pending:
        chunk = sock.recv(4096)
        if not chunk:
            return "", (sock, b"")
        pending += chunk
    text, rest = pending.split(b"\r\n", 1)
    return text.decode("cp1252"), (sock, rest)


def log_in(port, source):
    """The login of demo/demo from source: the reply to its password (or the banner that
    turned it away), how long it took from the connect on, and the connection, left open."""
    started = time.monotonic()
    client = connect(port, source)
    try:
        reply, client = line(client)
        if reply.startswith("220"):
            client[0].sendall(b"USER demo\r\nPASS demo\r\n")
            _, client = line(client)
            reply, client = line(client)
    except BaseException:
        client[0].close()
        raise
    return reply, time.monotonic() - started, client


def login_wait(port, source):
    """log_in(), its connection closed: the reply and how long it took."""
    reply, waited, client = log_in(port, source)
    client[0].close()
    return reply, waited


def hold_places(port, count, first=0, per_address=10):
    """count connections that never log in, per_address from each of the addresses
    127.0.3.N, N from first + 1 on, each once its banner came: (their (socket, bytes)
    pairs, the banners that were no "220")."""
    held, refusals = [], []
    for i in range(count):
        banner, client = line(connect(port, "127.0.3.%d" % (first + 1 + i // per_address)))
        if banner.startswith("220 "):
            held.append(client)
        else:
            refusals.append(banner)
            client[0].close()
    return held, refusals


def crowd_address(rng):
    """A random loopback address outside 127.0.x.y, which the tests keep for their users."""
    return "127.%d.%d.%d" % (rng.randint(1, 254), rng.randint(0, 255), rng.randint(1, 254))


def flood(port, seconds, hangups, stayers):
    rng = random.Random()
    selector = selectors.DefaultSelector()
    counts = {"refused": 0, "stayed": 0}
    deadline = [time.monotonic() + seconds]
    # Stopped early: the counts so far are printed all the same.
    signal.signal(signal.SIGTERM, lambda *_: deadline.__setitem__(0, 0))

    def start(stays):
        sock = socket.socket()
        sock.setblocking(False)
        try:
            sock.bind((crowd_address(rng), 0))
            sock.connect_ex(("127.0.0.1", port))
        except OSError:
            sock.close()
            return False
        selector.register(sock, selectors.EVENT_WRITE, [stays, b""])
        return True

    def finish(sock):
        selector.unregister(sock)
        sock.close()

    for _ in range(hangups):
        start(False)
    for _ in range(stayers):
        start(True)
    while time.monotonic() < deadline[0] and counts["refused"] + counts["stayed"] < MAX_CONNECTIONS:
        for key, events in selector.select(0.1):
            sock, (stays, received) = key.fileobj, key.data
            if events & selectors.EVENT_WRITE:
                try:
                    sock.send(STAY if stays else HANGUP)
                except OSError:
                    finish(sock)
                    start(stays)
                    continue
                counts["stayed"] += stays
                selector.modify(sock, selectors.EVENT_READ, [stays, b""])
                continue
            try:
                chunk = sock.recv(4096)
            except OSError as error:
                chunk = b"" if error.errno != errno.EAGAIN else None
            if chunk is None:
                continue
            received += chunk
            key.data[1] = received
            if not stays and b"\r\n331 " in b"\r\n" + received:
                # Read to the end: a close with nothing unread is a plain end, no reset.
                sock.shutdown(socket.SHUT_WR)
                counts["refused"] += 1
            elif chunk:
                continue
            finish(sock)
            start(stays)
    print("refused %(refused)d stayed %(stayed)d" % counts, flush=True)


class Flood:
    """The crowd of flood() as a process of its own, within a with block: started on
    entry, and on exit stopped (it ends by itself after its seconds in any case) and its
    counts read."""

    def __init__(self, port, seconds, hangups=400, stayers=300):
        self.command = [sys.executable, __file__, "flood", str(port), str(seconds), str(hangups), str(stayers)]
        self.seconds = seconds
        self.refused = self.stayed = None

    def __enter__(self):
        self.process = subprocess.Popen(self.command, stdout=subprocess.PIPE)
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        out, _ = self.process.communicate(timeout=self.seconds + 30)
        words = out.split()
        if len(words) == 4:
            self.refused, self.stayed = int(words[1]), int(words[3])


if __name__ == "__main__" and sys.argv[1:2] == ["flood"]:
    flood(int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
