#!/usr/bin/env bash
# The README check (scripts/check-readme-commands.sh) on small trees of its
# own: it passes a tree whose sh blocks work and leave nothing behind, runs
# README.md first, skips blocks fenced text; it fails, naming file and line,
# on a broken block, and on a block that leaves a file in the tree.
# Usage: check-readme-check.sh KESTRUN_SOURCE_DIR
set -euo pipefail
checker=$1/scripts/check-readme-commands.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "check-readme-check: $*" >&2
  exit 1
}
fence='```'

# A good tree: README.md writes a marker the other file's block needs, so the
# order shows; the text block would fail if it ran.
good=$scratch/good
mkdir -p "$good/sub" "$good/build"
cat >"$good/README.md" <<README
# Quick start

${fence}sh
echo built >build/marker
${fence}

${fence}text
false
${fence}
README
cat >"$good/sub/README.md" <<README
${fence}sh
grep -qx built build/marker
out=\$(mktemp -d) && echo x >"\$out/file"
${fence}
README
bash "$checker" "$good" >"$scratch/good.txt" 2>&1 || fail "a good tree failed: $(cat "$scratch/good.txt")"
grep -qx -- '-- README commands: 2 blocks run, 0 problems' "$scratch/good.txt" ||
  fail "a good tree: $(cat "$scratch/good.txt")"

# A broken copy: a missing file on line 3 and a file left in the tree.
broken=$scratch/broken
cp -r "$good" "$broken"
rm -rf "$broken/build"/*
cat >"$broken/sub/README.md" <<README
Text.

${fence}sh
cat no-such-file.txt
${fence}

${fence}sh
touch left-behind.txt
${fence}
README
if bash "$checker" "$broken" >"$scratch/broken.txt" 2>&1; then
  fail "a broken tree passed: $(cat "$scratch/broken.txt")"
fi
grep -q '^check-readme-commands: sub/README.md:3: the block failed (exit status 1):' "$scratch/broken.txt" ||
  fail "the broken block is not named: $(cat "$scratch/broken.txt")"
grep -qx '    ./left-behind.txt' "$scratch/broken.txt" ||
  fail "the file left behind is not named: $(cat "$scratch/broken.txt")"
grep -qx -- '-- README commands: 3 blocks run, 2 problems' "$scratch/broken.txt" ||
  fail "the broken tree: $(cat "$scratch/broken.txt")"
echo "README check: passes the good tree, fails the broken one"
