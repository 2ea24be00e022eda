#!/usr/bin/env bash
# Side-by-side benchmark: build/ftp-test-host, build/vantor and two peer FTP servers, all on
# loopback ports above 1024, measured in one interleaved run (medians of 5). The peers
# come from Debian's packages, unpacked into a temporary folder (nothing is installed as
# a service, nothing listens on port 21). Writes its table into bench/RESULTS.md.
#   bench/peers.sh [--runs N] [--clients N] [--quick]
# Then the program's upload with the Statistics page shown and hidden (bench/statistics_upload.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/install-deps"
missing=()
for tool in strace curl; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_=""; [ "$(id -u)" -eq 0 ] || sudo_="sudo"
    $sudo_ apt-get install -y -q "${missing[@]}"
fi
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target vantor ftp-test-host bare_send

peers=$(mktemp -d /tmp/vantor-peer-packages.XXXXXX)
trap 'rm -rf "$peers"' EXIT
fetch() { (cd "$peers" && apt-get download -q vsftpd libwrap0 python3-pyftpdlib >/dev/null 2>&1); }
fetch || { apt-get update -q >/dev/null && fetch; }
(cd "$peers" && for deb in *.deb; do dpkg -x "$deb" .; done)

# A thousand clients, each with a control and a data connection, on both sides.
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"
python3 bench/peers.py --peers "$peers" "$@"

# The program's upload with its Statistics page shown against hidden (its own table).
upload_runs=(--runs 5 --mib 256)
for arg in "$@"; do [ "$arg" = --quick ] && upload_runs=(--runs 1 --mib 32); done
python3 bench/statistics_upload.py "${upload_runs[@]}" --label "at the last run of bench/peers.sh"
