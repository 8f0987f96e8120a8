#!/usr/bin/env bash
# Uses a build the three ways users get it, each from a scratch folder outside
# the source tree:
#   cmake --install into a prefix: a CMake project in C++, C and Fortran with
#     find_package(kestrun) (and one asking for a component that is not
#     shipped, which must fail with the reason), C programs built with
#     pkg-config, the installed blas2test on the shipped names file (its own
#     kernels and, with --kernels, the drop-in library) and kestrun-host on
#     the shipped example;
#   the Octave package: pkg install, load, help, test and uninstall, with a
#     scratch HOME and package lists;
#   the Debian package: its contents, and dpkg -x into a folder whose
#     blas2test and kestrun-host run.
# Usage: scripts/check-install.sh BUILD_DIR (a 64-bit build with the Octave module)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
fail() {
  echo "check-install: $*" >&2
  exit 1
}

# Runs the conformance program PROGRAM [ARGS...] in a fresh folder on the
# names file of the installed examples: the summary file must be the reviewed
# one, sixteen kernels graded.
conformance_run() {
  local examples=$1
  shift
  local run
  run=$(mktemp -d "$scratch/run.XXXX")
  cp "$examples/blas2test/names.txt" "$run/"
  (cd "$run" && printf 'names.txt\n7\n' | "$@" >output.txt)
  cmp -s "$run/summary.txt" "$root/blas2test/test/golden/summary.txt" ||
    fail "$*: summary differs from blas2test/test/golden/summary.txt: $(cat "$run/summary.txt")"
}

# Solves the shipped example through HOST and MODULE; requires a small residual.
host_run() {
  local examples=$1/sylvester host=$2 module=$3
  "$host" "$module" "$examples/A.txt" "$examples/B.txt" "$examples/C.txt" >"$scratch/host.txt" ||
    fail "$host failed: $(cat "$scratch/host.txt")"
  grep -Eq 'relative residual .*= [0-9.]+e-1[5-9]' "$scratch/host.txt" ||
    fail "$host: no small residual: $(cat "$scratch/host.txt")"
}

echo "-- cmake --install into a scratch prefix"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
docs=$prefix/share/doc/kestrun
for file in include/kestrun/level2.h include/kestrun/level2_cblas.h include/kestrun/level2_dropin.h \
  "$libdir/kestrun/libkestrun-level2-dropin.so.0" "$libdir/kestrun/kestrun.mexa64" "$libdir/kestrun/kestrun.m" \
  share/man/man1/blas2test.1 share/man/man1/kestrun-host.1 share/doc/kestrun/README.md \
  share/doc/kestrun/COPYING; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ ! -e "$prefix/include/kestrun/internal" ] || fail "internal headers installed"
# The linker's own folder holds no library with standard BLAS names.
[ ! -e "$prefix/$libdir/libkestrun-level2-dropin.so" ] || fail "drop-in library in $libdir"

echo "-- a CMake project in C++, C and Fortran using find_package(kestrun)"
cp -r "$root/packaging/test/consumer" "$scratch/consumer"
cmake -S "$scratch/consumer" -B "$scratch/consumer/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/consumer/build" >/dev/null
ctest --test-dir "$scratch/consumer/build" --output-on-failure >/dev/null ||
  fail "consumer project: $(ctest --test-dir "$scratch/consumer/build" --output-on-failure)"

echo "-- find_package(kestrun) with a component it does not ship fails, saying why"
mkdir "$scratch/unknown_component"
printf '%s\n' 'cmake_minimum_required(VERSION 3.25)' 'project(unknown_component LANGUAGES NONE)' \
  'find_package(kestrun 0.1 REQUIRED COMPONENTS level2 module)' >"$scratch/unknown_component/CMakeLists.txt"
if cmake -S "$scratch/unknown_component" -B "$scratch/unknown_component/build" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/unknown_component.txt" 2>&1; then
  fail "find_package(kestrun COMPONENTS module) succeeded"
fi
# CMake wraps the reason: compare with the line breaks made spaces.
tr -s ' \n' '  ' <"$scratch/unknown_component.txt" |
  grep -q 'has no component module: it ships the components level2, level2_dropin' ||
  fail "no reason given: $(cat "$scratch/unknown_component.txt")"

echo "-- C programs built with pkg-config: the Fortran convention and the C interface"
flags=$(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --cflags --libs kestrun-level2)
for caller in c_caller c_interface_c_caller; do
  # shellcheck disable=SC2086  # the flags are words
  cc "$scratch/consumer/$caller.c" $flags -Wl,-rpath,"$prefix/$libdir" -o "$scratch/pkg_config_$caller"
  "$scratch/pkg_config_$caller"
done

echo "-- the installed blas2test and kestrun-host"
"$prefix/bin/blas2test" --version | grep -qx "blas2test (kestrun) $version" || fail "blas2test --version"
"$prefix/bin/kestrun-host" --help | grep -q '^usage: kestrun-host' || fail "kestrun-host --help"
conformance_run "$docs/examples" "$prefix/bin/blas2test"
conformance_run "$docs/examples" "$prefix/bin/blas2test" --kernels \
  "$prefix/$libdir/kestrun/libkestrun-level2-dropin.so.0"
host_run "$docs/examples" "$prefix/bin/kestrun-host" "$prefix/$libdir/kestrun/kestrun.mexa64"

echo "-- the Octave package: pkg install, load, help, test, uninstall"
cmake --build "$build" --target kestrun_octave_package >/dev/null
mkdir "$scratch/home"
# Every list and prefix in the scratch HOME, and -local throughout: as root,
# pkg would otherwise install into and uninstall from the system's folders.
(cd "$scratch/home" && HOME="$scratch/home" octave-cli --norc --no-history --quiet --eval "
  pkg prefix '$scratch/home/packages' '$scratch/home/packages';
  pkg local_list '$scratch/home/octave_packages';
  pkg global_list '$scratch/home/global_packages';
  pkg install -local '$build/kestrun-$version.tar.gz';
  pkg load kestrun;
  assert (! isempty (strfind (evalc ('help kestrun'), 'A*X + X*B = C')));
  [passed, total] = test ('kestrun');
  assert (passed == total && total > 0);
  pkg uninstall -local kestrun;
  assert (isempty (pkg ('list')));" >"$scratch/octave.txt" 2>&1) ||
  fail "Octave package: $(cat "$scratch/octave.txt")"

echo "-- the Debian package: contents, dpkg -x, the programs it carries"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/deb" >/dev/null
deb=$scratch/deb/kestrun_${version}_$(dpkg --print-architecture).deb
dpkg-deb --contents "$deb" >"$scratch/contents.txt"
for file in usr/bin/blas2test usr/bin/kestrun-host "usr/$libdir/libkestrun-level2.so.$version" \
  "usr/$libdir/kestrun/libkestrun-level2-dropin.so.$version" \
  usr/include/kestrun/level2.h "usr/$libdir/kestrun/kestrun.mexa64" \
  "usr/$libdir/cmake/kestrun/kestrun-config.cmake" "usr/$libdir/pkgconfig/kestrun-level2.pc"; do
  grep -q " \./$file\( \|$\)" "$scratch/contents.txt" || fail "$deb lacks $file"
done
dpkg-deb --field "$deb" Depends | grep -q 'liblapack' || fail "$deb declares no LAPACK"
dpkg -x "$deb" "$scratch/unpacked"
conformance_run "$scratch/unpacked/usr/share/doc/kestrun/examples" "$scratch/unpacked/usr/bin/blas2test"
host_run "$scratch/unpacked/usr/share/doc/kestrun/examples" "$scratch/unpacked/usr/bin/kestrun-host" \
  "$scratch/unpacked/usr/$libdir/kestrun/kestrun.mexa64"
echo "-- installation checks passed"
