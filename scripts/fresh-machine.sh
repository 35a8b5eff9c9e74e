#!/bin/sh
# Runs the README's two commands on a fresh Debian: makes a new bookworm root
# with mmdebstrap (--variant=apt: the essential packages and apt, nothing
# else), clones the committed HEAD into it, then inside it runs
#   sh scripts/run.sh     fed a few UCI lines and "quit": it must install what
#                         it needs, build, find kpk.bit and the book, and move
#   sh scripts/test.sh    with QUILLON_SKIP_SANITIZERS=1 unless it is set
# and deletes the root again. Run it as root after changing a package list:
#   sh scripts/fresh-machine.sh
# Everything inside runs in a mount and process namespace of its own, so its
# /proc, /dev/pts and /dev/shm mounts and any process it leaves end with it.
# QUILLON_SKIP_FUZZ and QUILLON_FUZZ_SECONDS are passed on; FRESH_KEEP=1
# keeps the root for a look (delete it with rm -rf --one-file-system).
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
cleanup() {
    status=$?
    # The mounts belong to the namespace, which is gone; refuse to delete
    # through anything still mounted below the root all the same.
    if findmnt -rn -o TARGET | grep -q "^$root/"; then
        echo "fresh-machine: mounts are left below $root; not deleting it" >&2
        exit 1
    fi
    if [ "${FRESH_KEEP:-0}" = 1 ]; then
        echo "fresh-machine: the root is kept in $root"
    else
        rm -rf --one-file-system "$root"
    fi
    exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start=$(date +%s)
echo "fresh-machine: making a Debian bookworm root in $root"
mmdebstrap --variant=apt --quiet bookworm "$root"
[ -s "$root/etc/resolv.conf" ] || cp /etc/resolv.conf "$root/etc/resolv.conf"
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
[ $ok = 1 ] && [ $tested = 1 ]
STEPS

status=0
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
        exec chroot "$1" /bin/sh /fresh-steps.sh' sh "$root" || status=$?
echo "fresh-machine: $([ $status = 0 ] && echo passed || echo FAILED) in $(($(date +%s) - start)) s"
exit $status
