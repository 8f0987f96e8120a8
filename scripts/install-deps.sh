#!/usr/bin/env bash
# Installs, from Debian's registry, every package the build, the tests and the
# benchmarks need. Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  cmake g++ gfortran make pkg-config binutils
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  liblapack-dev libopenblas-dev
  octave liboctave-dev
  g++-multilib gfortran-multilib
  liblapack-dev:i386 libopenblas-dev:i386 libgfortran5:i386
  clang clang-format
  # Clang's sanitizer runtimes, ThreadSanitizer's among them (preset tsan): only
  # recommended by clang, which --no-install-recommends leaves out.
  libclang-rt-dev
  python3
  git xz-utils man-db
  debhelper dpkg-dev lintian abigail-tools
  # Cross builds (presets arm64, s390x): Clang with Debian's cross sysroots and
  # binutils, arm64 run-time libraries and LAPACK through multiarch, qemu-user.
  libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross libgcc-12-dev-arm64-cross
  binutils-aarch64-linux-gnu
  libc6-dev-s390x-cross libstdc++-12-dev-s390x-cross libgcc-12-dev-s390x-cross
  binutils-s390x-linux-gnu
  liblapack-dev:arm64 libstdc++6:arm64
  qemu-user
)

# qemu-user before 8.0 multiplies wrongly in s390x's MDEB and MDEBR (float
# operands, double product), which Clang emits for double(a) * b; Debian 12
# has the fixed qemu-user in its backports.
qemu_fixed_version=1:8.0
backports=""
if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = bookworm ]; then
  backports=bookworm-backports
fi
qemu_version=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null || true)
qemu_outdated=false
if [ -n "$qemu_version" ] && dpkg --compare-versions "$qemu_version" lt "$qemu_fixed_version"; then
  qemu_outdated=true
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && [ "$qemu_outdated" = false ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
for architecture in i386 arm64; do
  if ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
    $SUDO dpkg --add-architecture "$architecture"
  fi
done
if [ -n "$backports" ] && [ ! -e /etc/apt/sources.list.d/$backports.sources ]; then
  printf '%s\n' "Types: deb" "URIs: http://deb.debian.org/debian" "Suites: $backports" \
    "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
    $SUDO tee /etc/apt/sources.list.d/$backports.sources >/dev/null
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ -n "$backports" ] &&
  dpkg --compare-versions "$(dpkg-query -W -f='${Version}' qemu-user)" lt "$qemu_fixed_version"; then
  $SUDO apt-get install -y -qq --no-install-recommends -t "$backports" qemu-user >/dev/null
fi
