#!/bin/sh
# Builds the fastest engine for this machine in the folder given (default
# build): code for this processor's instructions with link-time optimisation
# (CMake's default), optimised with a profile of the search benchmark's
# positions. It compiles with the newest clang++-N installed (clang 19's code
# searched about 2.5 % faster than clang 14's here), else with clang++ (about a
# tenth faster than GCC's), else with c++; CXX chooses another.
#
#   sh scripts/build-fast.sh [folder] [cmake options...]
#
# The profile comes from an instrumented build in FOLDER/profile-training,
# which searches the positions of bench/search; it is made again whenever that
# build changes, and then the whole engine is compiled again with it. Only the
# engine, quillon-search and kpk.bit are built. Extra options go to both builds.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${1:-build}
[ $# -gt 0 ] && shift
case $dir in
    /*) ;;
    *) dir=$root/$dir ;;
esac
train=$dir/profile-training
profile=$train/profile
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
targets="quillon quillon-search quillon_kpk_bitbase"
newest_clang=$(ls /usr/bin/clang++-[0-9]* 2>/dev/null | sort -V | tail -n 1)
compiler=${CXX:-${newest_clang:-$(command -v clang++ || echo c++)}}
settings="-DCMAKE_CXX_COMPILER=$compiler -DCMAKE_BUILD_TYPE=Release -DQUILLON_PORTABLE=OFF -DQUILLON_SANITIZE= -DQUILLON_FUZZ=OFF"

mkdir -p "$dir"
use_profile=""
if cmake -S . -B "$train" $settings -DQUILLON_PROFILE=generate -DQUILLON_PROFILE_DIR="$profile" "$@" \
        >"$dir/profile-training.log" 2>&1; then
    rm -f "$dir/profile-training.log"
    cmake --build "$train" -j "$jobs" --target $targets >/dev/null
    if [ ! -f "$train/trained" ] || [ "$train/quillon-search" -nt "$train/trained" ]; then
        echo "build-fast: training the profile on the search benchmark's positions"
        rm -rf "$profile"
        bench/search 8 "$train" >/dev/null
        touch "$train/trained"
        rm -f "$dir/profile-used"
    fi
    use_profile="-DQUILLON_PROFILE=use -DQUILLON_PROFILE_DIR=$profile"
else
    echo "build-fast: this compiler cannot build with a profile (see $dir/profile-training.log);" \
         "building without one"
fi

cmake -S . -B "$dir" $settings -DQUILLON_PROFILE= $use_profile "$@" >/dev/null
if [ -n "$use_profile" ] && [ ! -f "$dir/profile-used" ]; then
    # The objects compiled with an older profile (or none) are made again.
    cmake --build "$dir" -j "$jobs" --target $targets --clean-first >/dev/null
    touch "$dir/profile-used"
else
    cmake --build "$dir" -j "$jobs" --target $targets >/dev/null
fi
