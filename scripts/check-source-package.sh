#!/usr/bin/env bash
# The source package as a packager or a newcomer gets it:
#   `cpack --config CPackSourceConfig.cmake` of BUILD_DIR writes
#     kestrun-<version>.tar.xz, whose files must be exactly those git tracks,
#     under kestrun-<version>/;
#   unpacked in a scratch folder, the READMEs' commands run there as written
#     (scripts/check-readme-commands.sh: the quick start first, which builds
#     the dev configuration), then that build's tests (ctest, dev preset);
#   the README check fails on a copy of host/README.md whose documented
#     command is broken, naming the file and the block's line.
# Usage: scripts/check-source-package.sh BUILD_DIR (a configured build of this tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
top=kestrun-$version
fail() {
  echo "check-source-package: $*" >&2
  exit 1
}

echo "-- the source package holds exactly the tracked files"
cpack --config "$build/CPackSourceConfig.cmake" -B "$scratch/package" >/dev/null
package=$scratch/package/$top.tar.xz
[ -f "$package" ] || fail "cpack wrote no $top.tar.xz"
tar -tJf "$package" | grep -v '/$' | LC_ALL=C sort >"$scratch/packaged.txt"
git -C "$root" -c core.quotepath=off ls-files | sed "s|^|$top/|" | LC_ALL=C sort >"$scratch/tracked.txt"
if ! diff -u "$scratch/tracked.txt" "$scratch/packaged.txt" >"$scratch/difference.txt"; then
  fail "$top.tar.xz differs from git ls-files (- tracked only, + packaged only):
$(cat "$scratch/difference.txt")"
fi

echo "-- the READMEs' commands in the unpacked package (the quick start builds it)"
tar -xJf "$package" -C "$scratch"
tree=$scratch/$top
bash "$tree/scripts/check-readme-commands.sh" "$tree"

echo "-- the tests of the package's dev build"
ctest --test-dir "$tree/build/dev" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --output-on-failure >"$scratch/ctest.txt" 2>&1 ||
  fail "tests of the unpacked package: $(tail -n 40 "$scratch/ctest.txt")"
tail -n 1 "$scratch/ctest.txt"

echo "-- the README check fails on a broken documented command and on a file left in the tree"
sed -i 's|examples/sylvester/A.txt|examples/sylvester/no-such-file.txt|' "$tree/host/README.md"
line=$(grep -n '^```sh' "$tree/host/README.md" | head -n 1 | cut -d: -f1)
printf '\n```sh\ntouch left-behind.txt\n```\n' >>"$tree/host/README.md"
if bash "$tree/scripts/check-readme-commands.sh" "$tree" host/README.md >"$scratch/broken.txt" 2>&1; then
  fail "the README check passed a broken command: $(cat "$scratch/broken.txt")"
fi
grep -q "^check-readme-commands: host/README.md:$line: the block failed" "$scratch/broken.txt" ||
  fail "the README check did not name host/README.md:$line: $(cat "$scratch/broken.txt")"
grep -q '^    \./left-behind\.txt$' "$scratch/broken.txt" ||
  fail "the README check did not name the file left behind: $(cat "$scratch/broken.txt")"
echo "-- source package checks passed"
