#!/usr/bin/env bash
# Builds the parent project in parent/ (kestrun as a subproject) in a scratch
# folder and checks what a user of kestrun relies on. Modes:
#   add_subdirectory, fetchcontent: the program links kestrun::level2 and
#     LAPACK: LAPACK's lower-case options work (dlacpy_ "l", "u"), the loader
#     binds nothing of LAPACK or the BLAS to kestrun (the same check binds
#     them to the drop-in library when that is preloaded, so it can fail), the
#     program exports no kernel and no lsame_, every kestrun target is
#     prefixed, and the parent's install tree and CPack configuration carry
#     nothing of kestrun; with KESTRUN_INSTALL=ON the install tree has the
#     library.
#   no_lapack: kestrun alone configures with no LAPACK to be found
#     (BLA_VENDOR=NoSuchVendor), as the library-only default; with
#     KESTRUN_LEVEL2_ONLY=OFF the same configuration fails.
# Usage: check-parent-project.sh MODE KESTRUN_SOURCE_DIR [cmake arguments...]
set -euo pipefail
mode=$1
source_dir=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "check-parent-project ($mode): $*" >&2
  exit 1
}

configure() {  # BUILD_DIR [arguments...]
  local build=$1
  shift
  cmake -S "$here/parent" -B "$build" -DKESTRUN_SOURCE_DIR="$source_dir" "$@" >"$build.log" 2>&1
}

if [ "$mode" = no_lapack ]; then
  configure "$scratch/library_only" -DPARENT_USES=add_subdirectory -DPARENT_USES_LAPACK=OFF \
    -DBLA_VENDOR=NoSuchVendor "$@" ||
    fail "library-only kestrun needs LAPACK: $(cat "$scratch/library_only.log")"
  cmake --build "$scratch/library_only" -j 4 >"$scratch/library_only_build.log" 2>&1 ||
    fail "library-only build: $(cat "$scratch/library_only_build.log")"
  # The stand-in for a machine without LAPACK holds: the whole project fails.
  if configure "$scratch/whole" -DPARENT_USES=add_subdirectory -DPARENT_USES_LAPACK=OFF \
    -DBLA_VENDOR=NoSuchVendor -DKESTRUN_LEVEL2_ONLY=OFF "$@"; then
    fail "BLA_VENDOR=NoSuchVendor found a LAPACK: the check proves nothing"
  fi
  grep -q 'LAPACK' "$scratch/whole.log" || fail "the whole project failed otherwise: $(cat "$scratch/whole.log")"
  echo "library-only kestrun configures without LAPACK"
  exit 0
fi

build=$scratch/build
configure "$build" -DPARENT_USES="$mode" "$@" || fail "configure: $(cat "$build.log")"
cmake --build "$build" -j 4 >"$scratch/build_output.log" 2>&1 ||
  fail "build: $(cat "$scratch/build_output.log")"
program=$build/level2_user

# LAPACK's results with lower-case options, and the kernels through both interfaces.
"$program" || fail "$program failed"

# Every binding resolved at start: none of LAPACK's or the BLAS's goes to kestrun.
LD_BIND_NOW=1 LD_DEBUG=bindings LD_DEBUG_OUTPUT="$scratch/bindings" "$program" >/dev/null
cat "$scratch"/bindings.* >"$scratch/bindings.txt"
if grep -E 'binding file [^ ]*(lapack|blas)[^ ]* .*to [^ ]*libkestrun' "$scratch/bindings.txt"; then
  fail "LAPACK or the BLAS bound to kestrun (above)"
fi
grep -Eq 'binding file [^ ]*(lapack|blas)[^ ]* .*to [^ ]*' "$scratch/bindings.txt" ||
  fail "no binding of LAPACK seen: the check proves nothing"
dropin=$(find "$build" -name 'libkestrun-level2-dropin.so.0' | head -n 1)
[ -n "$dropin" ] || fail "no drop-in library built"
rm -f "$scratch"/bindings.*
LD_PRELOAD=$dropin LD_BIND_NOW=1 LD_DEBUG=bindings LD_DEBUG_OUTPUT="$scratch/bindings" \
  "$program" >/dev/null
grep -Eqh 'binding file [^ ]*(lapack|blas)[^ ]* .*to [^ ]*libkestrun-level2-dropin.* `s[a-z0-9]+_' \
  "$scratch"/bindings.* || fail "the preloaded drop-in library took none of LAPACK's kernel calls"

# The program exports none of the kernels' standard names and no lsame_.
nm -D --defined-only "$program" | awk '{print $NF}' >"$scratch/exports.txt"
if grep -Ex 'lsame_|s(gemv|gbmv|symv|sbmv|spmv|trmv|tbmv|tpmv|trsv|tbsv|tpsv|ger|syr|spr|syr2|spr2)_' \
  "$scratch/exports.txt"; then
  fail "the program exports the names above"
fi

# Every target kestrun defines is prefixed.
if grep -Ev '^(kestrun|$)' "$build/kestrun-targets.txt"; then
  fail "kestrun targets without the kestrun prefix (above)"
fi
grep -qx kestrun_level2 "$build/kestrun-targets.txt" || fail "no target list"

# The parent's install tree and CPack configuration: nothing of kestrun.
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
(cd "$scratch/prefix" && find . -type f -o -type l) | sort >"$scratch/installed.txt"
[ "$(cat "$scratch/installed.txt")" = "./bin/level2_user" ] ||
  fail "the parent's install tree holds: $(cat "$scratch/installed.txt")"
grep -q 'CPACK_PACKAGE_NAME "level2_user"' "$build/CPackConfig.cmake" ||
  fail "the parent's CPack configuration is not its own"
if grep -i 'kestrun' "$build/CPackConfig.cmake"; then
  fail "the parent's CPack configuration mentions kestrun (above)"
fi

# Asked for, kestrun installs its libraries with the parent's program.
configure "$build" -DKESTRUN_INSTALL=ON || fail "configure with KESTRUN_INSTALL: $(cat "$build.log")"
cmake --build "$build" -j 4 >/dev/null 2>&1
cmake --install "$build" --prefix "$scratch/asked" >/dev/null
for file in lib/libkestrun-level2.so.0 include/kestrun/level2.h include/kestrun/level2_cblas.h; do
  [ -e "$scratch/asked/$file" ] || fail "KESTRUN_INSTALL=ON did not install $file"
done
echo "kestrun through $mode: LAPACK keeps its routines, the parent keeps its packaging"
