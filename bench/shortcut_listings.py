#!/usr/bin/env python3
"""What many listings of shortcuts cost everyone else: starts build/vantor headless on a
temporary program folder (as the end-to-end tests do) whose user's home holds a folder of
ENTRIES shortcuts, each leading into one chain of 20 shortcuts (longer than the server
follows), or with `plain` as many plain files; LISTERS clients (from 127.1.0.x, in
processes of their own) list it again and again for SECONDS while a bystander (from
127.0.0.1) sends a NOOP every 20 ms, or once the last one's reply came when that took
longer: NOOPs sent back to back would sample the quiet moments between the server's busy
ones far more often than those. Prints the listings done and
the mean, median, 90th percentile and longest wait of the bystander's NOOPs.

    python3 bench/shortcut_listings.py build/vantor [shortcuts|plain] [LISTERS] [ENTRIES] [SECONDS]
    (shortcuts, 99, 2000 and 10)

Run by hand; the figures go to bench/RESULTS.md."""

import ftplib
import multiprocessing
import os
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import vantorhost  # noqa: E402
from vantorhost import Vantor, lnk_bytes, user_line  # noqa: E402

TIMEOUT = 120
CHAIN = 20
PROCESSES = 4
INTERVAL = 0.02


def fill(host, kind, entries):
    host.mkdir("C:\\bench\\list")
    host.mkdir("C:\\bench\\chain")
    for i in range(CHAIN):
        target = "C:\\bench\\chain\\c%02d.lnk" % (i + 1) if i + 1 < CHAIN else "C:\\bench\\chain\\end.txt"
        host.put("C:\\bench\\chain\\c%02d.lnk" % i, lnk_bytes(target))
    host.put("C:\\bench\\chain\\end.txt", b"end")
    folder = host.path("C:\\bench\\list")
    for i in range(entries):
        if kind == "shortcuts":
            with open(os.path.join(folder, "s%05d.lnk" % i), "wb") as f:
                f.write(lnk_bytes("C:\\bench\\chain\\c00.lnk"))
        else:
            os.close(os.open(os.path.join(folder, "f%05d.txt" % i), os.O_CREAT | os.O_WRONLY))


def lister(port, index, until, counts):
    ftp = ftplib.FTP(source_address=("127.1.0.%d" % (index + 1), 0))
    ftp.connect("127.0.0.1", port, timeout=TIMEOUT)
    ftp.login("bench", "bench")
    done = 0
    while time.time() < until:
        ftp.retrlines("LIST list", lambda line: None)
        done += 1
    ftp.quit()
    counts.append(done)


def listers(port, indexes, until, total):
    counts = []
    threads = [threading.Thread(target=lister, args=(port, i, until, counts)) for i in indexes]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    with total.get_lock():
        total.value += sum(counts)


def main():
    vantorhost.PROGRAM = sys.argv[1]
    kind = sys.argv[2] if len(sys.argv) > 2 else "shortcuts"
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 99
    entries = int(sys.argv[4]) if len(sys.argv) > 4 else 2000
    seconds = float(sys.argv[5]) if len(sys.argv) > 5 else 10
    host = Vantor([user_line("bench", "bench", "C:\\bench", "rwxrwxrwrw")])
    host.mkdir("C:\\bench")
    fill(host, kind, entries)
    with host:
        bystander = vantorhost.login(host.port, "bench", "bench", TIMEOUT)
        until = time.time() + seconds
        total = multiprocessing.Value("i", 0)
        processes = [multiprocessing.Process(target=listers, args=(host.port, range(p, count, PROCESSES), until, total))
                     for p in range(PROCESSES)]
        for process in processes:
            process.start()
        waits = []
        while time.time() < until:
            start = time.monotonic()
            bystander.voidcmd("NOOP")
            waits.append(time.monotonic() - start)
            time.sleep(max(0.0, start + INTERVAL - time.monotonic()))
        for process in processes:
            process.join()
        bystander.quit()
    waits.sort()
    print("%d clients listing %d %s for %.0f s: %d listings; bystander's NOOPs: %d, mean %.4f s, median %.4f s,"
          " 90th percentile %.4f s, longest %.3f s"
          % (count, entries, kind, seconds, total.value, len(waits), statistics.mean(waits),
             statistics.median(waits), waits[len(waits) * 9 // 10], waits[-1]), flush=True)


if __name__ == "__main__":
    main()
