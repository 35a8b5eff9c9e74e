#!/bin/sh
# Installs the Debian packages that building and testing Quillon needs.
# As root it installs whatever is missing; otherwise it prints the command to run.
set -e
PACKAGES="build-essential cmake g++ clang libclang-rt-14-dev googletest libgtest-dev python3 \
 stockfish xboard xvfb xauth polyglot gnuchess gnuchess-book gaviotatb libgaviotatb-dev \
 phalanx sjeng glaurung toga2 gnuplot-nox"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing Debian packages:$missing" >&2
    echo "install-deps: run as root: apt-get update && apt-get install -y$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends $missing || {
    apt-get update
    apt-get install -y --no-install-recommends $missing
}
