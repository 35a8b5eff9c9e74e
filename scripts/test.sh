#!/bin/sh
# Builds Quillon and runs every test: the Release build with warnings as
# errors (in build-test/), then the address/undefined-behaviour build, then
# the thread sanitizer build for the tests that run threads, then a minute of
# each fuzz target (scripts/fuzz.sh). Every build is portable (plain x86-64),
# so that no result depends on the machine's instruction set.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh test
export PATH="/usr/games:$PATH"
jobs=$(nproc)

run_suite() {
    dir=$1; shift
    cmake -S . -B "$dir" -DQUILLON_WERROR=ON -DQUILLON_PORTABLE=ON -DQUILLON_PROFILE= -DQUILLON_TESTS=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs" $CTEST_ARGS)
}

# The engine always exits with status 1, so a sanitizer report must end it
# with a status of its own for the test that caused it to fail.
export ASAN_OPTIONS="${ASAN_OPTIONS:-exitcode=86}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-exitcode=87:halt_on_error=1:print_stacktrace=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-exitcode=66:halt_on_error=1}"

run_suite build-test -DCMAKE_BUILD_TYPE=Release
if [ "${QUILLON_SKIP_SANITIZERS:-0}" != 1 ]; then
    CTEST_ARGS="-LE slow" run_suite build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_SANITIZE=address
    CTEST_ARGS="-L threaded|^engine$|^protocol$" run_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_SANITIZE=thread
fi
if [ "${QUILLON_SKIP_FUZZ:-0}" != 1 ]; then
    sh scripts/fuzz.sh "${QUILLON_FUZZ_SECONDS:-60}"
fi
