#!/usr/bin/env bash
# Installs what is missing, then builds every configuration and runs the whole
# test suite: the 64-bit optimised builds with GCC (with the Octave tests) and
# Clang, the sanitizer builds (ASan+UBSan; ThreadSanitizer for the kernels
# and their tests only), the two 32-bit x86 builds, and the arm64 and
# big-endian s390x builds (Clang cross builds, tests under qemu-user); then
# installs the optimised build and uses it from outside the tree
# (scripts/check-install.sh), checks the Octave package, the source package
# with the READMEs' commands, and last the Debian packages, which it installs
# and removes again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-format.sh

jobs=$(nproc)
for preset in dev clang asan-ubsan tsan x86-32 x86-32-sse arm64 s390x; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== install"
bash scripts/check-install.sh build/dev
echo "== Octave package"
bash scripts/check-octave-package.sh build/dev
echo "== source package, README commands"
bash scripts/check-source-package.sh build/dev
# Last, as it installs the packages on this machine and removes them again.
echo "== Debian packages: lintian, ABI, apt-get install, use, purge"
bash scripts/check-debian-packages.sh
