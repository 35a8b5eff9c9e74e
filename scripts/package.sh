#!/bin/sh
# Builds the Debian binary package of Quillon with Debian's own tools
# (dpkg-buildpackage and debhelper, from debian/), checks it with lintian and
# prints the .deb's path as its last line:
#   sh scripts/package.sh
# It installs what packaging needs first (scripts/install-deps.sh package).
# The project's files as they are in the working tree (tracked and new, not
# ignored ones) are copied to build-package/quillon-VERSION/, which
# dpkg-buildpackage builds in; the package and lintian's report land in
# build-package/. The binary is plain x86-64 (-DQUILLON_PORTABLE=ON).
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh package

version=$(dpkg-parsechangelog -S Version)
engine=$(sed -n 's/.*kEngineName = "Quillon \(.*\)";/\1/p' src/base/version.h)
if [ "$version" != "$engine" ]; then
    echo "package: debian/changelog is at $version, the engine at $engine: add a changelog entry" >&2
    exit 1
fi

out=$(pwd)/build-package
tree=$out/quillon-$version
rm -rf "$out"
mkdir -p "$tree"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$tree" 2>/dev/null ||
    { echo "package: could not copy the project's files" >&2; exit 1; }

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
(cd "$tree" && dpkg-buildpackage -b -us -uc -j"$jobs" >"$out/build.log" 2>&1) ||
    { tail -n 40 "$out/build.log" >&2; echo "package: dpkg-buildpackage failed; log in $out/build.log" >&2; exit 1; }

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$out/quillon_${version}_$arch.deb
# lintian warns when it runs as root; it needs no privileges to read the package.
as_user=""
[ "$(id -u)" -eq 0 ] && as_user="runuser -u nobody --"
$as_user lintian -I -L +pedantic "$deb" >"$out/lintian.txt" 2>&1 || true
cat "$out/lintian.txt" >&2
if grep -q '^E: ' "$out/lintian.txt"; then
    echo "package: lintian reports errors" >&2
    exit 1
fi
echo "package: $(stat -c %s "$deb") bytes; lintian: $(grep -c '^[EWIP]: ' "$out/lintian.txt") tags (build-package/lintian.txt)" >&2
echo "$deb"
