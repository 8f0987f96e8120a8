#!/usr/bin/env bash
# The Octave package the way an Octave user meets it, in a scratch HOME with
# scratch package lists: pkg install, pkg describe (the DESCRIPTION's fields),
# news (the NEWS of this version), pkg load, help, test, pkg uninstall.
# Usage: scripts/check-octave-package.sh BUILD_DIR (a 64-bit build with mkoctfile)
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

cmake --build "$build" --target kestrun_octave_package >/dev/null
mkdir "$scratch/home"
# Every list and prefix in the scratch HOME, and -local throughout: as root,
# pkg would otherwise install into and uninstall from the system's folders.
if ! (cd "$scratch/home" && HOME="$scratch/home" octave-cli --norc --no-history --quiet --eval "
  pkg prefix '$scratch/home/packages' '$scratch/home/packages';
  pkg local_list '$scratch/home/octave_packages';
  pkg global_list '$scratch/home/global_packages';
  pkg install -local '$build/kestrun-$version.tar.gz';
  description = evalc ('pkg describe -verbose kestrun');
  for field = {'Package name:', 'kestrun', 'Version:', '$version', 'A*X + X*B = C', 'octave >= 7.0.0'}
    assert (! isempty (strfind (description, field{1})), 'pkg describe lacks %s', field{1});
  end
  info = pkg ('list', 'kestrun');
  assert (numel (info) == 1, 'pkg list: kestrun is not installed');
  assert (! isempty (regexp (info{1}.maintainer, '^[^<]+ <[^@ ]+@[^@ ]+\\.[a-z]+>$')), 'Maintainer: %s', info{1}.maintainer);
  assert (strncmp (info{1}.url, 'https://', 8), 'Url: %s', info{1}.url);
  assert (! isempty (strfind (evalc ('news kestrun'), 'changes for kestrun $version:')));
  pkg load kestrun;
  assert (! isempty (strfind (evalc ('help kestrun'), 'A*X + X*B = C')));
  [passed, total] = test ('kestrun');
  assert (passed == total && total > 0);
  pkg uninstall -local kestrun;
  assert (isempty (pkg ('list')));" >"$scratch/octave.txt" 2>&1); then
  cat "$scratch/octave.txt" >&2
  echo "check-octave-package: the Octave package failed" >&2
  exit 1
fi
echo "-- Octave package checks passed"
