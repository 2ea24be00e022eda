#!/usr/bin/env python3
"""What slow listings hold: starts build/vantor headless on a temporary program folder (as
the end-to-end tests do) whose user's home holds ENTRIES empty files, and has LISTINGS
clients (ten-odd 127.x addresses, 90 each, under an address's share) each start a LIST of
it on a data connection with a small receive buffer and read one byte of it, then nothing
more: every listing is in flight, its connection's window closed. Prints the server's
resident size (once it has settled) before, with the clients logged in and their data
connections made, and with the listings under way; and the growth per listing, apart
from what the clients hold without one.

    python3 bench/listing_memory.py build/vantor [LISTINGS] [ENTRIES]   (990 and 200000)

Run by hand; the figures go to bench/RESULTS.md."""

import ftplib
import os
import resource
import shutil
import socket
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import vantorhost  # noqa: E402
from vantorhost import Vantor, user_line  # noqa: E402
from rss_commands import rss_kib  # noqa: E402

TIMEOUT = 120
PER_ADDRESS = 90


def settled_kb(pid, limit=60):
    """The resident size once it has changed by less than 256 kB in a second."""
    last = rss_kib(pid)
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        time.sleep(1)
        now = rss_kib(pid)
        if abs(now - last) < 256:
            return now
        last = now
    return last


def connect(port, address):
    """A client from address, logged in, with its passive data connection made."""
    ftp = ftplib.FTP(source_address=(address, 0))
    ftp.connect("127.0.0.1", port, timeout=TIMEOUT)
    ftp.login("bench", "bench")
    host, data_port = ftp.makepasv()
    data = socket.socket()
    data.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    data.settimeout(TIMEOUT)
    data.bind((address, 0))
    data.connect((host, data_port))
    return ftp, data


def start_listing(ftp, data):
    """The client's LIST, under way once it has given one byte."""
    reply = ftp.sendcmd("LIST")
    if not reply.startswith("150 "):
        raise RuntimeError(reply)
    if not data.recv(1):
        raise RuntimeError("the listing sent nothing")


def main():
    vantorhost.PROGRAM = sys.argv[1]
    listings = int(sys.argv[2]) if len(sys.argv) > 2 else 990
    entries = int(sys.argv[3]) if len(sys.argv) > 3 else 200000
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    tmp = tempfile.mkdtemp(prefix="vantor-bench-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        host = Vantor([user_line("bench", "bench", "C:\\bench", "rwxrwxrwrw")], tmp=tmp)
        home = host.path("C:\\bench")
        os.makedirs(home)
        for i in range(entries):
            os.close(os.open(os.path.join(home, "a-file-with-a-long-name-%07d.txt" % i), os.O_CREAT | os.O_WRONLY))
        with host:
            pid = host.run.process.pid
            before = settled_kb(pid)
            clients = []
            try:
                for i in range(listings):
                    address = "127.1.%d.%d" % (i // PER_ADDRESS, i % PER_ADDRESS + 1)
                    clients.append(connect(host.port, address))
                connected = settled_kb(pid)
                for ftp, data in clients:
                    start_listing(ftp, data)
                listing = settled_kb(pid)
                print("%d listings of %d entries, one byte read of each: resident %.0f MB before, %.0f MB with"
                      " the clients, %.0f MB with their listings: %.0f KiB a listing"
                      % (listings, entries, before / 1024, connected / 1024, listing / 1024,
                         (listing - connected) / listings), flush=True)
            finally:
                for ftp, data in clients:
                    data.close()
                    ftp.close()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
