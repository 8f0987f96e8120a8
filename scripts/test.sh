#!/usr/bin/env bash
# Installs what is missing, then builds every configuration and runs the whole
# test suite: the 64-bit optimised builds with GCC (with the Octave tests) and
# Clang, the sanitizer build, the two 32-bit x86 builds, and the arm64 and
# big-endian s390x builds (Clang cross builds, tests under qemu-user); then
# installs the optimised build and uses it from outside the tree
# (scripts/check-install.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/check-format.sh

jobs=$(nproc)
for preset in dev clang asan-ubsan x86-32 x86-32-sse arm64 s390x; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# The cross builds' Debian packages are for their target (preset names are
# Debian architecture names).
for architecture in arm64 s390x; do
  echo "== Debian package of the $architecture build"
  (cd "build/$architecture" && rm -f kestrun_*.deb && cpack -G DEB >/dev/null)
  package=$(ls build/"$architecture"/kestrun_*_"$architecture".deb)
  [ "$(dpkg-deb -f "$package" Architecture)" = "$architecture" ] ||
    { echo "$package: not an $architecture package" >&2; exit 1; }
done

echo "== install, Octave package, Debian package"
bash scripts/check-install.sh build/dev
