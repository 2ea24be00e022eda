"""Two builds of the program side by side, on loopback, in interleaved rounds: the patterns
of bench/peers.py (one RETR and one STOR of a large file, small files downloaded and
uploaded on one connection, paced logins, a crowd downloading 10 MiB each from loopback
addresses of its own), for each build started afresh on a served folder of its own. It
tells whether a change made any pattern slower; the medians are printed, nothing is written.

    ulimit -n "$(ulimit -Hn)"; python3 bench/builds.py --before OLD_BUILD_DIR --after NEW_BUILD_DIR [--runs N] [--clients N] [--quick]
"""

import argparse
import os
import shutil
import tempfile

import peers

PATTERNS = [
    ("one RETR, MB/s", "retr", True),
    ("one STOR, MB/s", "stor", True),
    ("small files downloaded, per s", "small_retr", True),
    ("small files uploaded, per s", "small_stor", True),
    ("paced logins, s to the last", "logins", False),
    ("crowd downloading 10 MiB each, s", "crowd", False),
]


def measure(build, files, tmp, name, round_, clients):
    """One round of every pattern against a fresh program of build."""
    figures = {}
    server = peers.start_vantor(build, peers.serve_root(tmp, "%s-%d" % (name, round_), files), tmp)
    try:
        peers.wait_for_banner(server.port)
        # Each large transfer starts with nothing of the other build's waiting to be written
        # out: the writeback of one upload would otherwise slow whichever build comes next.
        os.sync()
        figures["retr"], _ = peers.retr(server, files)
        os.sync()
        figures["stor"], _ = peers.stor(server, files)
        os.sync()
        figures["small_retr"], figures["small_stor"] = peers.small_files(server, files, round_)
        figures["crowd"], _, _ = peers.crowd_download(server, clients)
    finally:
        server.stop()
    fresh = peers.start_vantor(build, peers.serve_root(tmp, "%s-idle-%d" % (name, round_), files), tmp)
    try:
        peers.wait_for_banner(fresh.port)
        figures["logins"], _, _ = peers.paced_logins(fresh, clients)
    finally:
        fresh.stop()
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--before", required=True, help="the build folder of the older program")
    parser.add_argument("--after", required=True, help="the build folder of the newer program")
    parser.add_argument("--runs", type=int, default=4, help="rounds; an even number gives each build each place")
    parser.add_argument("--clients", type=int, default=500)
    parser.add_argument("--quick", action="store_true", help="smaller files")
    options = parser.parse_args()

    tmp = tempfile.mkdtemp(prefix="vantor-builds-")
    os.chmod(tmp, 0o755)
    try:
        files = peers.make_files(tmp, options.quick)
        figures = {"before": {}, "after": {}}
        for round_ in range(options.runs):
            # Interleaved, and the order turned each round, so that a drift of the machine
            # (and whatever the first build leaves the second) falls on both alike.
            order = ["before", "after"] if round_ % 2 == 0 else ["after", "before"]
            for name in order:
                build = options.before if name == "before" else options.after
                for key, value in measure(build, files, tmp, name, round_, options.clients).items():
                    figures[name].setdefault(key, []).append(value)
            print("round %d of %d done" % (round_ + 1, options.runs), flush=True)
        print("load average at the end: %.1f %.1f %.1f" % os.getloadavg())
        print("%-36s %12s %12s %8s" % ("median of %d rounds" % options.runs, "before", "after", "change"))
        for label, key, higher_is_better in PATTERNS:
            before = peers.median(figures["before"][key])
            after = peers.median(figures["after"][key])
            change = (after / before - 1) * 100 if higher_is_better else (before / after - 1) * 100
            print("%-36s %12.2f %12.2f %+7.1f%%" % (label, before, after, change))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
