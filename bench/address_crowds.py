#!/usr/bin/env python3
"""What a user from a fresh address meets while crowds of loopback addresses hold the
server, against the real program: build/vantor runs headless on a temporary program folder
(as the end-to-end tests start it) with the account demo/demo.

    python3 bench/address_crowds.py build/vantor [SECONDS]     (default 20)

1. Guessing crowd: for SECONDS, connections from random addresses of 127.1-254.x.y send a
   wrong password each and hang up once it was read (400 at a time), and 300 at a time send
   three and stay until closed (tests/e2e/crowd.py). From the third second on, demo logs
   in from a fresh address of 127.0.0.x once a second. Prints each login's time from the
   connect to "230", the crowd's refused logins per second and the passwords the server
   decided (its activity log's "denied access" lines) per second.
2. Places held: 999 connections from 100 addresses (127.0.3.x) that never log in, then
   demo logs in from a fresh address, again once a second until it gets in (75 s at most):
   prints the first reply and how long until "230" came.

Run by hand; the figures go to bench/RESULTS.md."""

import os
import resource
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import crowd  # noqa: E402
import vantorhost  # noqa: E402
from vantorhost import Vantor, user_line  # noqa: E402

PLACES = 999
HELD_FOR_AT_MOST = 75


def server():
    host = Vantor([user_line("demo", "demo", "C:\\ftp\\demo", "rwx---rw--")])
    host.mkdir("C:\\ftp\\demo")
    return host


def guessing_crowd(seconds):
    with server() as host:
        waits = []
        with crowd.Flood(host.port, seconds) as flood:
            started = time.monotonic()
            while time.monotonic() - started < 2:
                time.sleep(0.1)
            while time.monotonic() - started < seconds - 1:
                reply, waited = crowd.login_wait(host.port, "127.0.0.%d" % (10 + len(waits)))
                waits.append(waited)
                print("  login %2d at %5.1f s: %s after %.3f s" % (len(waits), time.monotonic() - started, reply,
                                                                   waited), flush=True)
                time.sleep(max(0.0, 1 - waited))
        time.sleep(1.5)  # the log's last lines
        denied = sum(" denied access!" in line for line in host.run.lines)
    waits.sort()
    print("fresh logins under the crowd: median %.3f s, longest %.3f s (%d logins)"
          % (waits[len(waits) // 2], waits[-1], len(waits)))
    print("crowd: %.0f refused logins a second, %d stayers ended; server decided %.0f refusals a second"
          % (flood.refused / seconds, flood.stayed, denied / seconds))


def places_held():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    with server() as host:
        held, _ = crowd.hold_places(host.port, PLACES)
        started = time.monotonic()
        first = None
        try:
            while time.monotonic() - started < HELD_FOR_AT_MOST:
                reply, waited = crowd.login_wait(host.port, "127.0.4.1")
                first = first or reply
                if reply.startswith("230"):
                    break
                time.sleep(max(0.0, 1 - waited))
            print("places held by %d connections: first reply %r; \"230\" %s" % (
                len(held), first, "after %.2f s" % (time.monotonic() - started) if reply.startswith("230")
                else "not within %d s" % HELD_FOR_AT_MOST))
        finally:
            for client in held:
                client[0].close()
            resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))


def main():
    vantorhost.PROGRAM = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
    guessing_crowd(seconds)
    places_held()


if __name__ == "__main__":
    main()
