#!/bin/sh
# Builds Quillon and starts it in build/, where kpk.bit and the book are found.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
book=/usr/share/games/gnuchess/book.bin
[ -e build/test.pbk ] || [ ! -r "$book" ] || ln -s "$book" build/test.pbk
cd build && exec ./quillon "$@"
