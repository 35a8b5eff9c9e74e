#!/bin/sh
# Runs the README's two commands and the package on a fresh Debian: makes a
# new bookworm root with mmdebstrap (--variant=apt: the essential packages and
# apt, nothing else), clones the committed HEAD into it, then inside it runs
#   sh scripts/run.sh     fed a few UCI lines and "quit": it must install what
#                         it needs, build, find kpk.bit and the book, and move
#   sh scripts/test.sh    with QUILLON_SKIP_SANITIZERS=1 unless it is set
#   sh scripts/package.sh the Debian package, checked by lintian
# then makes a second new root, installs the package there with
#   apt-get install ./quillon_VERSION_amd64.deb
# (which must bring the Gaviota library and the book), starts the installed
# quillon from /tmp (it must answer uci and a go, finding the book and
# kpk.bit in its data folder) and looks its manual page up with man -w, and
# deletes both roots again. Run it as root after changing a package list or
# the packaging:
#   sh scripts/fresh-machine.sh
# Everything inside runs in a mount and process namespace of its own, so its
# /proc, /dev/pts and /dev/shm mounts and any process it leaves end with it.
# QUILLON_SKIP_FUZZ and QUILLON_FUZZ_SECONDS are passed on; FRESH_KEEP=1
# keeps the roots for a look (delete them with rm -rf --one-file-system).
set -eu
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-machine: run as root (mmdebstrap and chroot need it)" >&2
    exit 1
fi
if ! command -v mmdebstrap >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y --no-install-recommends mmdebstrap ||
        { apt-get update && apt-get install -y --no-install-recommends mmdebstrap; }
fi

root=$(mktemp -d "${TMPDIR:-/var/tmp}/quillon-fresh.XXXXXX")
installed=$(mktemp -d "${TMPDIR:-/var/tmp}/quillon-installed.XXXXXX")
cleanup() {
    status=$?
    for dir in "$root" "$installed"; do
        # The mounts belong to the namespace, which is gone; refuse to delete
        # through anything still mounted below a root all the same.
        if findmnt -rn -o TARGET | grep -q "^$dir/"; then
            echo "fresh-machine: mounts are left below $dir; not deleting it" >&2
            exit 1
        fi
        if [ "${FRESH_KEEP:-0}" = 1 ]; then
            echo "fresh-machine: the root is kept in $dir"
        else
            rm -rf --one-file-system "$dir"
        fi
    done
    exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# in_root ROOT SCRIPT: runs the script (a path inside the root) as root in
# the root, with a clean environment, its own namespaces and mounts.
in_root() {
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        QUILLON_SKIP_SANITIZERS="${QUILLON_SKIP_SANITIZERS:-1}" \
        ${QUILLON_SKIP_FUZZ:+QUILLON_SKIP_FUZZ=$QUILLON_SKIP_FUZZ} \
        ${QUILLON_FUZZ_SECONDS:+QUILLON_FUZZ_SECONDS=$QUILLON_FUZZ_SECONDS} \
        unshare --mount --pid --fork --propagation private -- sh -c '
            set -e
            mount -t proc proc "$1/proc"
            mkdir -p "$1/dev/pts" "$1/dev/shm"
            mount -t devpts -o newinstance,ptmxmode=0666 devpts "$1/dev/pts"
            mount -t tmpfs -o mode=1777 tmpfs "$1/dev/shm"
            exec chroot "$1" /bin/sh "$2"' sh "$1" "$2"
}

# new_root ROOT: a fresh Debian bookworm in the folder.
new_root() {
    echo "fresh-machine: making a Debian bookworm root in $1"
    mmdebstrap --variant=apt --quiet bookworm "$1"
    [ -s "$1/etc/resolv.conf" ] || cp /etc/resolv.conf "$1/etc/resolv.conf"
}

start=$(date +%s)
new_root "$root"
git clone --quiet --no-local . "$root/quillon"
echo "fresh-machine: cloned $(git -C "$root/quillon" rev-parse --short HEAD) into /quillon"

cat >"$root/fresh-steps.sh" <<'STEPS'
set -u
cd /quillon
wait_for() {  # PATTERN SECONDS [COUNT]: until the engine's output has COUNT matching lines
    waited=0
    while [ "$(grep -c -- "$1" /tmp/run.out)" -lt "${3:-1}" ]; do
        if [ "$waited" -ge "$2" ] || ! kill -0 "$engine" 2>/dev/null; then
            echo "fresh-machine: no '$1' from the run command" >&2
            return 1
        fi
        sleep 1
        waited=$((waited + 1))
    done
}
step=$(date +%s)
echo "== sh scripts/run.sh"
mkfifo /tmp/run.in
sh scripts/run.sh </tmp/run.in >/tmp/run.out 2>/tmp/run.err &
engine=$!
exec 3>/tmp/run.in
ok=1
wait_for 'Before you do anything' 3600 || ok=0
if [ $ok = 1 ]; then
    printf 'uci\n' >&3
    wait_for '^uciok' 30 || ok=0
    printf 'isready\nposition startpos\ngo depth 8\n' >&3
    wait_for '^bestmove' 60 || ok=0
    printf 'position fen 8/8/8/4k3/8/8/4P3/4K3 w - - 0 1\ngo depth 12\n' >&3
    wait_for '^bestmove' 60 2 || ok=0
fi
printf 'quit\n' >&3
exec 3>&-
wait "$engine" || true
cat /tmp/run.err
grep -v '^# [0-9]' /tmp/run.out
grep -q 'book positions in test.pbk' /tmp/run.out || { echo "fresh-machine: the engine found no book" >&2; ok=0; }
if grep -q 'could not load file kpk.bit' /tmp/run.out; then
    echo "fresh-machine: the engine found no kpk.bit" >&2
    ok=0
fi
echo "-- run.sh: $([ $ok = 1 ] && echo passed || echo FAILED) in $(($(date +%s) - step)) s"

step=$(date +%s)
echo "== sh scripts/test.sh (QUILLON_SKIP_SANITIZERS=$QUILLON_SKIP_SANITIZERS)"
if sh scripts/test.sh; then tested=1; else tested=0; fi
echo "-- test.sh: $([ $tested = 1 ] && echo passed || echo FAILED) in $(($(date +%s) - step)) s"

step=$(date +%s)
echo "== sh scripts/package.sh"
packaged=0
if sh scripts/package.sh >/tmp/package.out; then
    deb=$(tail -n 1 /tmp/package.out)
    cp "$deb" /
    echo "package: $deb, $(stat -c %s "$deb") bytes"
    packaged=1
fi
echo "-- package.sh: $([ $packaged = 1 ] && echo passed || echo FAILED) in $(($(date +%s) - step)) s"
[ $ok = 1 ] && [ $tested = 1 ] && [ $packaged = 1 ]
STEPS

cat >"$root/install-steps.sh" <<'STEPS'
set -u
step=$(date +%s)
echo "== apt-get install ./$(basename /tmp/quillon_*.deb) man-db"
export DEBIAN_FRONTEND=noninteractive
cd /tmp
apt-get update -qq && apt-get install -y -q ./quillon_*.deb man-db >/tmp/apt.out 2>&1 ||
    { cat /tmp/apt.out; echo "fresh-machine: the package did not install" >&2; exit 1; }
grep -E '^(Setting up|Unpacking) (quillon|libgaviotatb1|gnuchess-book)' /tmp/apt.out
ok=1
for p in quillon libgaviotatb1 gnuchess-book; do
    dpkg-query -W -f='${Status}' "$p" | grep -q "install ok installed" ||
        { echo "fresh-machine: $p is not installed" >&2; ok=0; }
done
echo "-- apt-get install: $([ $ok = 1 ] && echo passed || echo FAILED) in $(($(date +%s) - step)) s"

echo "== quillon, started from /tmp"
mkfifo /tmp/engine.in
PATH=/usr/games:$PATH quillon </tmp/engine.in >/tmp/engine.out 2>&1 &
engine=$!
exec 3>/tmp/engine.in
answered() {  # PATTERN COUNT: waits up to 30 s for COUNT lines of the engine matching
    waited=0
    while [ "$(grep -c -- "$1" /tmp/engine.out)" -lt "$2" ]; do
        [ "$waited" -lt 30 ] && kill -0 "$engine" 2>/dev/null ||
            { echo "fresh-machine: no '$1' from the installed engine" >&2; return 1; }
        sleep 1
        waited=$((waited + 1))
    done
}
printf 'uci
' >&3
answered '^uciok' 1 || ok=0
printf 'position startpos
go depth 8
' >&3
answered '^bestmove' 1 || ok=0
printf 'position fen 8/8/8/4k3/8/8/4P3/4K3 w - - 0 1
go depth 12
' >&3
answered '^bestmove' 2 || ok=0
printf 'quit
' >&3
exec 3>&-
wait "$engine" || true
grep -v '^# [0-9]\|^option' /tmp/engine.out
grep -q 'book positions in /usr/share/games/quillon/test.pbk' /tmp/engine.out ||
    { echo "fresh-machine: the installed engine found no book" >&2; ok=0; }
if grep -q 'could not load file kpk.bit' /tmp/engine.out; then
    echo "fresh-machine: the installed engine found no kpk.bit" >&2
    ok=0
fi
echo "== man -w quillon"
man -w quillon || { echo "fresh-machine: man finds no page quillon" >&2; ok=0; }
echo "-- installed package: $([ $ok = 1 ] && echo passed || echo FAILED)"
[ $ok = 1 ]
STEPS

status=0
in_root "$root" /fresh-steps.sh || status=$?
if [ $status = 0 ]; then
    step=$(date +%s)
    new_root "$installed"
    echo "fresh-machine: the second root took $(($(date +%s) - step)) s"
    cp "$root"/quillon_*.deb "$installed/tmp/"
    cp "$root/install-steps.sh" "$installed/"
    in_root "$installed" /install-steps.sh || status=$?
fi
echo "fresh-machine: $([ $status = 0 ] && echo passed || echo FAILED) in $(($(date +%s) - start)) s"
exit $status
