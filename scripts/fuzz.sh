#!/bin/sh
# Builds the libFuzzer targets (clang++, address and undefined-behaviour
# sanitizers) in build-fuzz/ and runs each over its seed corpus for a bounded
# time: 60 seconds each by default, or the number of seconds given as the
# first argument. Further arguments name the targets to run (frontend, fen,
# book, cmdline; default all). New inputs the fuzzer finds go to
# build-fuzz/corpus/<target>/, findings (crash-*, leak-*, timeout-*) to
# build-fuzz/findings/<target>/; the script fails on the first finding.
set -e
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-frontend fen book cmdline}
dir=build-fuzz
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLON_SANITIZE=address -DQUILLON_FUZZ=ON >/dev/null
build_targets=""
for t in $targets; do build_targets="$build_targets quillon-fuzz-$t"; done
cmake --build "$dir" -j "$jobs" --target $build_targets

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
root=$(pwd)
for t in $targets; do
    corpus="$dir/corpus/$t"
    findings="$dir/findings/$t"
    mkdir -p "$corpus" "$findings" "$dir/run/$t"
    dict=""
    [ -f "tests/fuzz/$t.dict" ] && dict="-dict=$root/tests/fuzz/$t.dict"
    echo "fuzz.sh: $t for $seconds s"
    # Run in a scratch folder: option values the fuzzer invents may name files.
    (cd "$dir/run/$t" && "$root/$dir/quillon-fuzz-$t" -max_total_time="$seconds" -timeout=30 \
        -rss_limit_mb=4096 -max_len=16384 -print_final_stats=1 $dict \
        -artifact_prefix="$root/$findings/" "$root/$corpus" "$root/tests/fuzz/corpus/$t" \
        2>"$root/$dir/$t.log") || {
        echo "fuzz.sh: $t found a fault; see $dir/$t.log and $findings/" >&2
        tail -n 60 "$dir/$t.log" >&2
        exit 1
    }
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$dir/$t.log" | sed "s/^/fuzz.sh: $t /"
done
