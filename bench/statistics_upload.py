"""Upload speed of the program with its Statistics page shown against hidden: received
data changes the graph, and a page that redraws too often slows the upload down. The
program runs headless (its window exists offscreen and paints into memory) on loopback,
once with the window's stored page set to Statistics and once to Activity, in interleaved
rounds; curl uploads one file each time. Writes its table into bench/RESULTS.md.

    python3 bench/statistics_upload.py [--build build] [--runs 5] [--mib 256]"""

import argparse
import datetime
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import vantorhost  # noqa: E402

MiB = 1 << 20
SECTION = "## Upload with the Statistics page shown (`bench/statistics_upload.py`)"


def run_upload(tmp, page, source, size):
    """MB/s of one upload to a fresh program whose window shows page."""
    home = os.path.join(tmp, "run-" + page)
    shutil.rmtree(home, ignore_errors=True)
    server = vantorhost.Vantor(users=[vantorhost.user_line("bench", "bench", "C:\\up", "rw----rw--")], tmp=home)
    os.makedirs(server.path("C:\\up"), exist_ok=True)
    # The page the window opens on comes from its form storage, as after a run that ended there.
    config = os.path.join(home, "config", "vantor")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "vantor.INI"), "w", newline="\r\n") as f:
        f.write("[TFtpServerForm]\nPageControlX1_ActivePage=%s\n" % page)
    with server:
        start = time.monotonic()
        subprocess.run(["curl", "-s", "-S", "-T", source, "--user", "bench:bench",
                        "ftp://127.0.0.1:%d/up.bin" % server.port], check=True, timeout=600)
        seconds = time.monotonic() - start
    return size / seconds / 1e6


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--mib", type=int, default=256)
    parser.add_argument("--results", default=os.path.join(ROOT, "bench", "RESULTS.md"))
    parser.add_argument("--label", default="", help="what the build is, for the table")
    options = parser.parse_args()
    vantorhost.PROGRAM = os.path.join(options.build, "vantor")

    tmp = tempfile.mkdtemp(prefix="vantor-statistics-")
    try:
        source = os.path.join(tmp, "upload.bin")
        block = os.urandom(MiB)
        with open(source, "wb") as f:
            for _ in range(options.mib):
                f.write(block)
        speeds = {"TabSheetX3": [], "TabSheetX1": []}
        for round_ in range(options.runs):
            for page in speeds:
                speeds[page].append(run_upload(tmp, page, source, options.mib * MiB))
            print("round %d: shown %.0f MB/s, hidden %.0f MB/s"
                  % (round_ + 1, speeds["TabSheetX3"][-1], speeds["TabSheetX1"][-1]), flush=True)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    shown, hidden = statistics.median(speeds["TabSheetX3"]), statistics.median(speeds["TabSheetX1"])
    label = options.label or "this build"
    row = "| %s | %.0f | %.0f | %.2f |" % (label, shown, hidden, shown / hidden)
    print(row)
    record(options.results, label, row)


def record(path, label, row):
    """Puts the row at the end of the section's table (made on first use), in place of an
    earlier row of the same label."""
    with open(path) as f:
        text = f.read()
    if SECTION not in text:
        text = text.rstrip("\n") + "\n\n" + "\n".join([
            SECTION, "",
            "Machine: %d cores, Linux %s, %s. One STOR of the file by curl into a fresh headless program, medians "
            "of interleaved rounds; shown = the window opens on the Statistics page, hidden = on the Activity "
            "page." % (os.cpu_count(), platform.release(), datetime.date.today().isoformat()), "",
            "| build | shown, MB/s | hidden, MB/s | shown / hidden (aim 0.95 or better) |",
            "|---|---|---|---|", ""])
    start = text.index(SECTION)
    end = text.find("\n## ", start + 1)
    end = len(text) if end < 0 else end
    lines = [line for line in text[start:end].rstrip("\n").split("\n") if not line.startswith("| %s |" % label)]
    last_row = max(n for n, line in enumerate(lines) if line.startswith("|"))
    section = "\n".join(lines[:last_row + 1] + [row] + lines[last_row + 1:]) + "\n"
    text = text[:start] + section + ("\n" + text[end + 1:] if end < len(text) else "")
    with open(path, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
