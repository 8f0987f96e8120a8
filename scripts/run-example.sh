#!/usr/bin/env bash
# The main job on the shipped examples: installs what is missing, builds, then
# solves an example Sylvester equation through the reference host and runs the
# conformance test program on the shipped names file, showing its summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
cmake --preset dev >/dev/null
log=build/dev/run-example-build.log
if ! cmake --build --preset dev -j "$(nproc)" --target kestrun_module kestrun_octave_module kestrun_host kestrun_blas2test >"$log" 2>&1; then
  cat "$log"
  exit 1
fi

echo "== Solving A*X + X*B = C (examples/sylvester) through the reference host"
build/dev/host/kestrun-host build/dev/gateway/kestrun.mexa64 \
  examples/sylvester/A.txt examples/sylvester/B.txt examples/sylvester/C.txt

echo
echo "== Conformance test of the sixteen Level 2 kernels (examples/blas2test)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/blas2test/names.txt "$work/"
(cd "$work" && printf 'names.txt\n7\n' | "$root/build/dev/blas2test/blas2test")
echo
cat "$work/summary.txt"
