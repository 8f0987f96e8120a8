#!/usr/bin/env bash
# The Debian packages as a Debian user meets them:
#   built with scripts/build-debian-packages.sh into a scratch folder;
#   lintian (pedantic) reports no error and no warning, and no informational
#     tag beyond the kept ones listed below;
#   the library's ABI against the committed dump of the last release
#     (packaging/abi/, libabigail's abidiff on the shipped library and its
#     -dbgsym debug file): no incompatible change;
#   installed with apt-get install ./...deb, then used: the programs, the
#     examples of the installed manual pages run as printed, the module
#     through kestrun-host, the library from a CMake project and from a C
#     program built with pkg-config, both with no search path given;
#   removed with apt-get purge, after which none of their files is left.
# Usage: scripts/check-debian-packages.sh   (as root; installs and removes the packages)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
packages=(libkestrun-level2-0 libkestrun-level2-dev kestrun)
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "check-debian-packages: $*" >&2
  exit 1
}

# Informational lintian tags allowed, each with its reason:
#   spelling-error-in-binary  blas2test holds the JUnit report's XML as
#     string literals; `strings` can cut them where the compiler split them
#     ("nam" of <testsuite name=...>, seen in earlier builds), which lintian
#     reads as a misspelling.
kept_info_tags=(spelling-error-in-binary)

echo "-- building the Debian packages"
bash "$root/scripts/build-debian-packages.sh" "$scratch/debs" >/dev/null
version=$(dpkg-parsechangelog -l "$root/packaging/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
debs=()
for package in "${packages[@]}"; do
  debs+=("$scratch/debs/${package}_${version}_$arch.deb")
  [ -f "${debs[-1]}" ] || fail "no ${package}_${version}_$arch.deb"
done

echo "-- lintian"
lintian --pedantic --display-info --tag-display-limit 0 "$scratch"/debs/*.deb >"$scratch/lintian.txt" 2>&1 || true
{ grep -v 'running with root privileges' "$scratch/lintian.txt" || echo "no tags"; } | sed 's/^/    /'
if grep -Eq '^[EW]: ' "$scratch/lintian.txt"; then
  fail "lintian reports errors or warnings"
fi
unexpected=$(grep -E '^[IPX]: ' "$scratch/lintian.txt" | awk '{print $3}' | sort -u |
  grep -vxF -f <(printf '%s\n' "${kept_info_tags[@]}") || true)
[ -z "$unexpected" ] || fail "lintian tags not in the kept list: $unexpected"

echo "-- the library's ABI against the last release's"
unpacked=$scratch/unpacked
for deb in "${debs[@]}" "$scratch/debs/libkestrun-level2-0-dbgsym_${version}_$arch.deb"; do
  dpkg-deb -x "$deb" "$unpacked"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
baseline=$(find "$root/packaging/abi" -name 'libkestrun-level2.so.0-*.abi' | sort -V | tail -n 1)
status=0
abidiff --headers-dir2 "$unpacked/usr/include/kestrun" --debug-info-dir2 "$unpacked/usr/lib/debug" \
  "$baseline" "$unpacked/usr/lib/$multiarch/libkestrun-level2.so.0" >"$scratch/abidiff.txt" 2>&1 || status=$?
# abidiff's status: bit 0 error, bit 1 usage, bit 2 a change, bit 3 an incompatible change.
if [ $((status & 11)) -ne 0 ]; then
  cat "$scratch/abidiff.txt" >&2
  fail "the ABI changed incompatibly since $(basename "$baseline") (abidiff status $status)"
fi
[ "$status" -eq 0 ] || sed 's/^/    /' "$scratch/abidiff.txt"

echo "-- apt-get install ./...deb"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${debs[@]}" >"$scratch/apt.txt" 2>&1 ||
  fail "apt-get install: $(cat "$scratch/apt.txt")"
docs=/usr/share/doc/kestrun/examples

echo "-- the installed programs, their manual pages' examples, the module"
blas2test --version | grep -qx "blas2test (kestrun) $version" || fail "blas2test --version"
kestrun-host --help | grep -q '^usage: kestrun-host' || fail "kestrun-host --help"
for page in blas2test kestrun-host; do
  MANPAGER=cat MANWIDTH=80 man "$page" 2>/dev/null | grep -q '^EXAMPLE' || fail "man $page shows no EXAMPLE"
  # The EXAMPLE section's first .nf block (later ones may name the reader's
  # own files), as printed, run in a folder of its own.
  run=$(mktemp -d "$scratch/man.XXXX")
  zcat "/usr/share/man/man1/$page.1.gz" | sed -n '/^\.SH EXAMPLE/,/^\.SH /p' |
    sed -n '/^\.nf$/,/^\.fi$/{p;/^\.fi$/q}' | sed '1d;$d; s/\\-/-/g; s/\\e/\\/g' >"$run/example.sh"
  (cd "$run" && bash -euo pipefail example.sh >output.txt 2>&1) ||
    fail "the example of man $page failed: $(cat "$run/example.sh") -> $(cat "$run/output.txt")"
done
grep -q 'RECEIVED A LOSS GRADE' "$scratch"/man.*/summary.txt || fail "blas2test's manual example graded no kernel"
grep -rq 'relative residual' "$scratch"/man.*/output.txt || fail "kestrun-host's manual example solved nothing"
run=$(mktemp -d "$scratch/run.XXXX")
cp "$docs/blas2test/names.txt" "$run/"
(cd "$run" && printf 'names.txt\n7\n' | blas2test >/dev/null)
cmp -s "$run/summary.txt" "$root/blas2test/test/golden/summary.txt" ||
  fail "installed blas2test: summary differs from blas2test/test/golden/summary.txt"

echo "-- the installed library from CMake and from pkg-config, no search path given"
cp -r "$root/packaging/test/consumer" "$scratch/consumer"
cmake -S "$scratch/consumer" -B "$scratch/consumer/build" >/dev/null
cmake --build "$scratch/consumer/build" >/dev/null
ctest --test-dir "$scratch/consumer/build" >/dev/null ||
  fail "consumer project: $(ctest --test-dir "$scratch/consumer/build" --output-on-failure)"
flags=$(pkg-config --cflags --libs kestrun-level2 | xargs)
[ "$flags" = "-lkestrun-level2" ] || fail "pkg-config gives '$flags' (system folders must be left out)"
# shellcheck disable=SC2086  # the flags are words
cc "$scratch/consumer/c_caller.c" $flags -o "$scratch/pkg_config_caller"
"$scratch/pkg_config_caller"

echo "-- apt-get purge: nothing left"
dpkg-query -L "${packages[@]}" 2>/dev/null | LC_ALL=C sort -u >"$scratch/files.txt"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >"$scratch/apt.txt" 2>&1 ||
  fail "apt-get purge: $(cat "$scratch/apt.txt")"
installed=0
for package in "${packages[@]}"; do
  ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed' ||
    fail "$package is still installed"
done
while read -r path; do
  # Folders the packages shared with the system (/usr, /usr/lib/...) stay.
  if [ -e "$path" ] && ! [ -d "$path" ]; then
    fail "left after purge: $path"
  fi
done <"$scratch/files.txt"
for folder in /usr/include/kestrun "/usr/lib/$multiarch/kestrun" "/usr/lib/$multiarch/cmake/kestrun" \
  /usr/share/doc/kestrun; do
  [ ! -e "$folder" ] || fail "left after purge: $folder"
done
echo "-- Debian package checks passed"
