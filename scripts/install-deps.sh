#!/usr/bin/env bash
# Installs, from Debian's registry, every package the build, the tests and the
# benchmarks need. Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  cmake g++ gfortran make pkg-config binutils
  libgtest-dev libgmock-dev googletest libbenchmark-dev libhwy-dev
  liblapack-dev libopenblas-dev
  octave liboctave-dev
  g++-multilib gfortran-multilib
  liblapack-dev:i386 libopenblas-dev:i386 libgfortran5:i386
  clang clang-format
  python3
  git xz-utils man-db
  debhelper dpkg-dev lintian abigail-tools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
