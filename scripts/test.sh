#!/bin/sh
# Builds Quillon and runs every test: the Release build with warnings as
# errors, then the address/undefined-behaviour build, then the thread
# sanitizer build for the tests that run threads.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
export PATH="/usr/games:$PATH"
jobs=$(nproc)

run_suite() {
    dir=$1; shift
    cmake -S . -B "$dir" -DQUILLON_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs" $CTEST_ARGS)
}

run_suite build -DCMAKE_BUILD_TYPE=Release
if [ "${QUILLON_SKIP_SANITIZERS:-0}" != 1 ]; then
    CTEST_ARGS="-LE slow" run_suite build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_SANITIZE=address
    CTEST_ARGS="-L threaded|^engine$|^protocol$" run_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_SANITIZE=thread
fi
