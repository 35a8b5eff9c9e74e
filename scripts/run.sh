#!/bin/sh
# Installs what building and running needs (scripts/install-deps.sh run),
# makes the fast build in build/ (scripts/build-fast.sh) and starts the engine
# there, where kpk.bit is made and the Debian book is linked as test.pbk.
# Arguments go to the engine. The engine's hash table is backed by huge
# pages where the kernel offers them (glibc's hugetlb tunable).
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh run
echo "run.sh: building the engine in build/" >&2
sh scripts/build-fast.sh build >&2
book=/usr/share/games/gnuchess/book.bin
[ -e build/test.pbk ] || [ ! -r "$book" ] || ln -sf "$book" build/test.pbk
cd build
GLIBC_TUNABLES=${GLIBC_TUNABLES:-glibc.malloc.hugetlb=1} exec ./quillon "$@"
