#!/bin/sh
# Installs the Debian packages Quillon needs, in three sets:
#   sh scripts/install-deps.sh run      building and running the engine
#   sh scripts/install-deps.sh test     that, and what the tests and benchmarks add
#   sh scripts/install-deps.sh package  building and checking the Debian package
# As root it installs whatever is missing (running apt-get update first when
# a package cannot be found); otherwise it prints the command to run and stops.
set -e
# The build: compilers (clang 19 with llvm-profdata and its profile runtime
# makes the fast build), zlib, the Gaviota and Syzygy probing libraries it links, and
# the opening book the engine plays from.
RUN_PACKAGES="cmake make g++ clang-19 llvm-19 libclang-rt-19-dev zlib1g-dev libgaviotatb-dev libfathom-dev \
 gnuchess-book"
# The tests: GoogleTest, Debian's clang with its sanitizer and fuzzer runtimes
# (the fuzz targets), Python for the protocol scripts, the endgame tables
# and Fathom's probe tool (the Syzygy oracle),
# the peer engines, xboard under a virtual display, and gnuplot for charts.
TEST_PACKAGES="googletest libgtest-dev clang libclang-rt-dev python3 gaviotatb fathom stockfish xboard xvfb xauth polyglot \
 gnuchess phalanx sjeng glaurung toga2 ethereal-chess hoichess gnuplot-nox"
# The package: Debian's build tools (dpkg-buildpackage and build-essential,
# which it checks for, debhelper with its cmake support, fakeroot), lintian,
# man-db for the manual page checks, and git, whose list of the project's
# files says what goes into the package.
PACKAGE_PACKAGES="dpkg-dev build-essential debhelper fakeroot lintian man-db git"

case ${1:-test} in
    run) packages=$RUN_PACKAGES ;;
    test) packages="$RUN_PACKAGES $TEST_PACKAGES" ;;
    package) packages="$RUN_PACKAGES $PACKAGE_PACKAGES" ;;
    *) echo "usage: sh scripts/install-deps.sh run|test|package" >&2; exit 2 ;;
esac

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing Debian packages:$missing" >&2
    echo "install-deps: run as root: apt-get update && apt-get install -y --no-install-recommends$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends $missing || {
    apt-get update
    apt-get install -y --no-install-recommends $missing
}
