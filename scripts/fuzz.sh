#!/bin/sh
# Builds the libFuzzer targets (clang++, address and undefined-behaviour
# sanitizers) in build-fuzz/ and runs them side by side over their seed
# corpora for a bounded time: 60 seconds each by default, or the number of
# seconds given as the first argument. Further arguments name the targets to
# run (frontend, fen, book, cmdline; default all). Inputs that reach new code
# are kept in build-fuzz/corpus/<target>/ for the next run; a finding
# (crash-*, leak-*, timeout-*, oom-*) is written to build-fuzz/findings/<target>/
# and fails the script. Reproduce one with
#   build-fuzz/quillon-fuzz-<target> build-fuzz/findings/<target>/<file>
set -e
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-frontend fen book cmdline}
dir=build-fuzz
root=$(pwd)
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLON_SANITIZE=address -DQUILLON_FUZZ=ON -DQUILLON_PORTABLE=ON -DQUILLON_PROFILE= >/dev/null
build_targets=""
for t in $targets; do build_targets="$build_targets quillon-fuzz-$t"; done
cmake --build "$dir" -j "$jobs" --target $build_targets

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One fuzzer; its status goes to <target>.status. It runs in a scratch
# folder of its own, since option values the fuzzer invents may name files.
# libFuzzer first runs the whole corpus, whatever the time limit, so a
# corpus grown past 2000 inputs is minimized first, and a hard limit of the
# time plus a minute stops a run still reading its corpus (status 72, an
# interrupted run without a finding).
fuzz_one() {
    t=$1
    fuzzer="$root/$dir/quillon-fuzz-$t"
    corpus="$root/$dir/corpus/$t"
    cap=$((seconds + 60))
    mkdir -p "$corpus" "$dir/findings/$t" "$dir/run/$t"
    dict=""
    [ -f "tests/fuzz/$t.dict" ] && dict="-dict=$root/tests/fuzz/$t.dict"
    if [ "$(ls "$corpus" | wc -l)" -gt 2000 ]; then
        rm -rf "$corpus.min" && mkdir "$corpus.min"
        if (cd "$dir/run/$t" && timeout "$cap" "$fuzzer" -merge=1 -timeout=30 -rss_limit_mb=4096 -max_len=16384 \
            "$corpus.min" "$corpus") >"$dir/$t.merge.log" 2>&1; then
            rm -rf "$corpus" && mv "$corpus.min" "$corpus"
        else
            rm -rf "$corpus.min"
        fi
    fi
    status=0
    (cd "$dir/run/$t" && timeout --preserve-status -s INT "$cap" "$fuzzer" -max_total_time="$seconds" -timeout=30 \
        -rss_limit_mb=4096 -max_len=16384 -print_final_stats=1 $dict \
        -artifact_prefix="$root/$dir/findings/$t/" "$corpus" "$root/tests/fuzz/corpus/$t") \
        >"$dir/$t.log" 2>&1 || status=$?
    [ "$status" = 72 ] && status=0
    echo "$status" >"$dir/$t.status"
}

echo "fuzz.sh: $targets, $seconds s each, side by side"
for t in $targets; do fuzz_one "$t" & done
wait

failed=0
for t in $targets; do
    if [ "$(cat "$dir/$t.status")" = 0 ]; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/$t.log")
        [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' "$dir/$t.log" | tail -n 1)
        echo "fuzz.sh: $t: no finding in $runs runs"
    else
        echo "fuzz.sh: $t found a fault; log $dir/$t.log, input in $dir/findings/$t/" >&2
        tail -n 60 "$dir/$t.log" >&2
        failed=1
    fi
done
exit $failed
