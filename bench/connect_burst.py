"""Bursts of control connections against the engine: COUNT clients connect to the test
host at once on loopback, and the time until each has read its "220" banner is recorded.

    python3 bench/connect_burst.py build/ftp-test-host [COUNT] [LIMIT_SECONDS]

COUNT defaults to 1000, LIMIT_SECONDS (the bound of the whole run) to 300. Prints how
many clients got their banner and when: the median, the 90th percentile and the last,
counted from the first connect."""

import os
import resource
import selectors
import socket
import subprocess
import sys
import tempfile
import threading
import time


def start_host(binary, home):
    process = subprocess.Popen([binary, "--port", "0", "--home", home], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    line = [b""]
    reader = threading.Thread(target=lambda: line.__setitem__(0, process.stdout.readline()))
    reader.start()
    reader.join(20)
    text = line[0].decode().strip()
    if not text.startswith("listening on "):
        process.kill()
        raise RuntimeError("test host did not start: %r" % text)
    return process, int(text.split()[2])


def burst(port, count, limit):
    """Connects count clients at once; returns the seconds each took to its banner (None
    for one that had none when the limit ran out)."""
    selector = selectors.DefaultSelector()
    clients = []
    start = time.monotonic()
    for index in range(count):
        sock = socket.socket()
        sock.setblocking(False)
        sock.connect_ex(("127.0.0.1", port))
        selector.register(sock, selectors.EVENT_READ, index)
        clients.append(sock)
    received = [b""] * count
    times = [None] * count
    waiting = count
    deadline = start + limit
    while waiting and time.monotonic() < deadline:
        for key, _ in selector.select(timeout=max(0.0, min(1.0, deadline - time.monotonic()))):
            index = key.data
            try:
                chunk = key.fileobj.recv(4096)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError:
                chunk = b""
            received[index] += chunk
            if b"\r\n" in received[index] or not chunk:
                if received[index].startswith(b"220 "):
                    times[index] = time.monotonic() - start
                selector.unregister(key.fileobj)
                waiting -= 1
    for sock in clients:
        sock.close()
    selector.close()
    return times


def main():
    binary = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    limit = float(sys.argv[3]) if len(sys.argv) > 3 else 300.0
    # Each client and each of the host's connections takes a descriptor.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = 2 * count + 64
    if soft < wanted and (hard == resource.RLIM_INFINITY or hard >= wanted):
        resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))
    with tempfile.TemporaryDirectory(prefix="vantor-bench-") as home:
        process, port = start_host(os.path.abspath(binary), home)
        try:
            times = burst(port, count, limit)
        finally:
            process.kill()
            process.wait(timeout=10)
    done = sorted(t for t in times if t is not None)
    print("%d clients connected at once, %d got their banner within %.0f s" % (count, len(done), limit))
    if done:
        def at(fraction):
            return done[min(len(done) - 1, int(fraction * len(done)))]
        print("banner after: median %.3f s, 90%% %.3f s, last %.3f s" % (at(0.5), at(0.9), done[-1]))
    return 0 if len(done) == count else 1


if __name__ == "__main__":
    sys.exit(main())
