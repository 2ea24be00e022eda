"""Downloads from the real program when "FileCount.log" already counts many files: the
program runs headless on loopback over a program folder whose count file holds FILES
lines; one client downloads a 13-byte file ROUNDS times (each a new passive connection)
while another sends NOOPs. Prints the time per download and the NOOPs' round trips.

    python3 bench/filecount_transfers.py [--program build/vantor] [--files 10000] [--rounds 300]"""

import argparse
import io
import os
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import vantorhost  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "vantor"))
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--rounds", type=int, default=300)
    options = parser.parse_args()
    vantorhost.PROGRAM = options.program

    server = vantorhost.Vantor([vantorhost.user_line("bench", "bench", "C:\\ftp\\bench", "rw----rw--")])
    server.put("C:\\ftp\\bench\\small.txt", b"thirteen byte")
    with open(server.file("FileCount.log"), "wb") as f:
        for i in range(options.files):
            f.write(b"C:\\ftp\\user%03d\\reports\\2024\\file-%06d.txt|1|0\r\n" % (i % 500, i))
    with server:
        downloads = vantorhost.login(server.port, "bench", "bench")
        watcher = vantorhost.login(server.port, "bench", "bench")
        with vantorhost.NoopWatch(watcher) as watch:
            start = time.monotonic()
            for _ in range(options.rounds):
                data = io.BytesIO()
                downloads.retrbinary("RETR small.txt", data.write)
            seconds = time.monotonic() - start
        round_trips = watch.waits
        downloads.quit()
        watcher.quit()
    print("| %d files counted, %d downloads | %.2f ms per download | NOOP median %.2f ms, longest %.2f ms |"
          % (options.files, options.rounds, seconds / options.rounds * 1e3, statistics.median(round_trips) * 1e3,
             max(round_trips) * 1e3))


if __name__ == "__main__":
    main()
