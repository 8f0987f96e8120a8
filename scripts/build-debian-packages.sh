#!/usr/bin/env bash
# Builds the Debian packages with debhelper (dpkg-buildpackage -b) from a
# scratch copy of the source tree, so that the tree stays as it is, and
# writes them to OUT_DIR (default build/debian):
#   libkestrun-level2-0   the kernel library and the drop-in library
#   libkestrun-level2-dev headers, link names, CMake package, pkg-config file
#   kestrun               blas2test, kestrun-host, the module and its help
#                         file, the examples and the manual pages
#   *-dbgsym              their debug information, kept apart
# The copy is the tracked files in a git checkout, the whole tree but build/
# otherwise; packaging/debian/ becomes its debian/, with the copyright file
# made from COPYING. DEB_BUILD_OPTIONS defaults to "nocheck parallel=<cores>".
# With HOST_ARCH (a Debian architecture other than this machine's), the
# packages are cross-built for it (dpkg-buildpackage --host-arch) with
# cmake/toolchain-HOST_ARCH.cmake, and their Architecture is HOST_ARCH.
# Usage: scripts/build-debian-packages.sh [OUT_DIR [HOST_ARCH]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/debian}
host_arch=${2:-$(dpkg --print-architecture)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$(sed -n 's/^project(kestrun VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
changelog_version=$(dpkg-parsechangelog -l "$root/packaging/debian/changelog" -S Version)
if [ "$version" != "$changelog_version" ]; then
  echo "build-debian-packages: packaging/debian/changelog is at $changelog_version, the project at $version:" \
    "add a changelog entry" >&2
  exit 1
fi

tree=$work/kestrun-$version
mkdir "$tree"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$tree"
else
  (cd "$root" && tar --exclude=./build -cf - .) | tar -xf - -C "$tree"
fi
cp -r "$tree/packaging/debian" "$tree/debian"
{
  cat <<'HEADER'
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kestrun
Upstream-Contact: The kestrun developers <kestrun@kestrun.example>
Source: https://kestrun.example/

Files: *
Copyright: 2026 The kestrun developers
License: Expat

License: Expat
HEADER
  # COPYING after its title and copyright lines, as a copyright-format body.
  sed -n '5,$p' "$root/COPYING" | sed 's/^$/./; s/^/ /'
} >"$tree/debian/copyright"

(cd "$tree" && DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-"nocheck parallel=$(nproc)"} \
  dpkg-buildpackage --host-arch="$host_arch" -b -uc -us >"$work/build.log" 2>&1) || {
  tail -n 60 "$work/build.log" >&2
  echo "build-debian-packages: dpkg-buildpackage failed" >&2
  exit 1
}
rm -f "$out"/*.deb
mv "$work"/*.deb "$out/"
ls "$out"/*.deb
