#!/usr/bin/env python3
"""Memory of the real program across many commands: starts build/vantor headless on a
temporary program folder (as the end-to-end tests do), sends NOOP lines on one loopback
connection, first before a login and then after it, and reads the program's resident set
size (VmRSS) as it goes. Each command waits for its reply, as FTP clients do. Once the
activity log is full (1001 lines, after about 500 commands) the figure must stay flat.

    python3 bench/rss_commands.py build/vantor [COMMANDS]     (default 100000)

Run by hand; the figures go to bench/RESULTS.md."""

import os
import socket
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import vantorhost  # noqa: E402
from vantorhost import Vantor, user_line  # noqa: E402

SAMPLE_EVERY = 1000
TIMEOUT = 60


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS for %d" % pid)


def command(connection, reader, line, expected):
    connection.sendall(line)
    answer = reader.readline()
    if not answer.startswith(expected):
        raise RuntimeError("unexpected reply %r" % answer)


def main():
    vantorhost.PROGRAM = sys.argv[1]
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    host = Vantor([user_line("bench", "bench", "C:\\bench", "rwxrwxrwrw")])
    host.mkdir("C:\\bench")
    with host:
        pid = host.run.process.pid
        connection = socket.create_connection(("127.0.0.1", host.port), timeout=TIMEOUT)
        reader = connection.makefile("rb")
        reader.readline()  # the banner
        samples = []
        sent = 0
        print("commands  VmRSS (KiB)")
        while sent < total:
            if sent == total // 2:
                command(connection, reader, b"USER bench\r\n", b"331 ")
                command(connection, reader, b"PASS bench\r\n", b"230 ")
            command(connection, reader, b"NOOP bench\r\n", b"200 ")
            sent += 1
            if sent % (total // 20) == 0 or sent == SAMPLE_EVERY:
                samples.append((sent, rss_kib(pid)))
                print("%8d  %8d" % samples[-1], flush=True)
        connection.close()
    # The first sample after the log is full is the base: what the rest adds is growth.
    base = next(s for s in samples if s[0] >= 5 * SAMPLE_EVERY)
    last = samples[-1]
    growth = (last[1] - base[1]) * 1024.0 / (last[0] - base[0])
    print("from %d to %d commands: %+d KiB, %.1f bytes per command"
          % (base[0], last[0], last[1] - base[1], growth))


if __name__ == "__main__":
    main()
