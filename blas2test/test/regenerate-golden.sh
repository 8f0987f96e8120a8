#!/usr/bin/env bash
# Runs the blas2test program of a build on the shipped names file and writes
# its summary beside the reviewed one, as golden/summary.txt.new, then shows
# the difference. Review it, and only then move it over golden/summary.txt.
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
cp "$work/summary.txt" "$here/golden/summary.txt.new"
echo "wrote $here/golden/summary.txt.new"
diff -u "$here/golden/summary.txt" "$here/golden/summary.txt.new" && echo "(no difference)"
