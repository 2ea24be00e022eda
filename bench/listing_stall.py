#!/usr/bin/env python3
"""How long one listing holds everyone else: starts build/vantor headless on a temporary
program folder (as the end-to-end tests do) whose user's home holds FILES empty files and
SHORTCUTS shortcuts in chains of eight, lists it on one loopback connection and meanwhile
sends NOOP after NOOP on another, each waiting for its reply. Prints the time of each of
three listings and the longest and the 99th percentile wait of a NOOP during them.

    python3 bench/listing_stall.py build/vantor [FILES] [SHORTCUTS]   (300000 and 0)

Run by hand; the figures go to bench/RESULTS.md."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import vantorhost  # noqa: E402
from vantorhost import Vantor, lnk_bytes, user_line  # noqa: E402

LISTINGS = 3
TIMEOUT = 120


def fill(folder, files, shortcuts):
    for i in range(files):
        os.close(os.open(os.path.join(folder, "f%06d.txt" % i), os.O_CREAT | os.O_WRONLY))
    for i in range(shortcuts):
        target = "l%06d.lnk" % (i + 1) if (i + 1) % 8 else "f%06d.txt" % 0
        with open(os.path.join(folder, "l%06d.lnk" % i), "wb") as f:
            f.write(lnk_bytes("C:\\bench\\" + target))


def main():
    vantorhost.PROGRAM = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 300000
    shortcuts = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    host = Vantor([user_line("bench", "bench", "C:\\bench", "rwxrwxrwrw")])
    host.mkdir("C:\\bench")
    fill(host.path("C:\\bench"), files, shortcuts)
    with host:
        lister = vantorhost.login(host.port, "bench", "bench", TIMEOUT)
        other = vantorhost.login(host.port, "bench", "bench", TIMEOUT)
        with vantorhost.NoopWatch(other) as watch:
            for _ in range(LISTINGS):
                lines = []
                start = time.monotonic()
                lister.retrlines("LIST", lines.append)
                print("LIST of %d lines: %.2f s" % (len(lines), time.monotonic() - start), flush=True)
        waits = watch.waits
        waits.sort()
        print("NOOPs meanwhile: %d; longest wait %.3f s, 99th percentile %.3f s"
              % (len(waits), waits[-1], waits[len(waits) * 99 // 100]))
        other.quit()
        lister.quit()


if __name__ == "__main__":
    main()
