#!/usr/bin/env bash
# Runs the blas2test program of a build on the shipped names file and writes
# its summary into the build folder, as BUILD_DIR/blas2test/summary.txt.new
# (the source tree stays as it is), then shows the difference from the
# reviewed golden/summary.txt. Review it, and only then copy it over
# golden/summary.txt (the last line printed is that command).
#   usage: blas2test/test/regenerate-golden.sh [BUILD_DIR]   (default build/dev)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build/dev}" && pwd)
program="$build/blas2test/blas2test"
[[ -x "$program" ]] || { echo "no program at $program; build the blas2test target first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/examples/blas2test/names.txt" "$work/"
(cd "$work" && printf 'names.txt\n7\n' | "$program" >/dev/null)
new="$build/blas2test/summary.txt.new"
cp "$work/summary.txt" "$new"
echo "wrote $new"
if diff -u "$here/golden/summary.txt" "$new"; then
  echo "(no difference)"
else
  echo "after review: cp '$new' '$here/golden/summary.txt'"
fi
