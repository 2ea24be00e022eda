#!/usr/bin/env python3
"""A password guesser that hangs up, against the real program: build/vantor runs headless
on a temporary program folder (as the end-to-end tests start it), and one connection after
another from 127.0.0.1 sends USER and the next password of a list, waits 50 ms for "230"
and hangs up when none came, taking the silence for a refusal. The right password is the
21st of the list. The run stops after SECONDS.

    python3 bench/hangup_guessing.py build/vantor [SECONDS]     (default 10)

Prints the tries sent, the passwords the server decided (its activity log's
"authenticated" and "denied access" lines: a password that waited and was dropped with
its connection was never tried), the decided passwords per second, and whether and when
the guesser saw "230". Run by hand; the figures go to bench/RESULTS.md."""

import os
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import vantorhost  # noqa: E402
from vantorhost import Vantor, user_line  # noqa: E402

RIGHT_AT = 21
WAIT = 0.05
TIMEOUT = 20


def try_password(port, password):
    """One connection: the banner, USER and PASS; True when "230" came within WAIT."""
    with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT) as conn:
        received = b""
        while b"\r\n" not in received:
            chunk = conn.recv(4096)
            if not chunk:
                return False
            received += chunk
        conn.sendall(b"USER bob\r\nPASS " + password.encode() + b"\r\n")
        deadline = time.monotonic() + WAIT
        received = b""
        while time.monotonic() < deadline:
            conn.settimeout(max(0.001, deadline - time.monotonic()))
            try:
                chunk = conn.recv(4096)
            except socket.timeout:
                break
            if not chunk:
                break
            received += chunk
            if b"\r\n230 " in b"\r\n" + received:
                return True
        return False


def main():
    vantorhost.PROGRAM = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    host = Vantor([user_line("bob", "right", "C:\\ftp\\bob", "rwx---rw--")])
    host.mkdir("C:\\ftp\\bob")
    with host:
        tries, found_at = 0, None
        start = time.monotonic()
        while time.monotonic() - start < seconds:
            tries += 1
            password = "right" if tries == RIGHT_AT else "guess%04d" % tries
            if try_password(host.port, password) and found_at is None:
                found_at = time.monotonic() - start
        elapsed = time.monotonic() - start
        # The log's last lines come a moment after the last reply.
        time.sleep(1.5)
        decided = sum(("User 'bob' denied access!" in line or "User 'bob' authenticated" in line)
                      for line in host.run.lines)
    print("tries sent:              %d in %.1f s (%.1f a second)" % (tries, elapsed, tries / elapsed))
    print("passwords decided:       %d (%.2f a second)" % (decided, decided / elapsed))
    print("right password (try %d): %s" % (RIGHT_AT, "found after %.2f s" % found_at if found_at else "not found"))


if __name__ == "__main__":
    main()
