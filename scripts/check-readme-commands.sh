#!/usr/bin/env bash
# Runs the commands the READMEs document, as a reader would: every block
# fenced ```sh in the tree's Markdown files, in a fresh bash (errexit and
# pipefail on) from the tree's root, with HOME and TMPDIR in a scratch folder
# and no standard input. README.md comes first, so its first block, the quick
# start, runs before all others; then the other files in path order. Blocks
# fenced otherwise (```text, ```console, ```octave, ...) are not run.
#
# Fails, naming the file and line of each block that fails, when a block exits
# non-zero or runs longer than KESTRUN_README_BLOCK_SECONDS (default 600), and
# when the blocks leave files in the tree outside build/.
#
# Usage: scripts/check-readme-commands.sh TREE [FILE.md...]
#   TREE is a copy of the source tree to run in (the blocks build and write in
#   it); with FILE.md arguments (paths relative to TREE) only their blocks run.
set -euo pipefail
tree=$(cd "$1" && pwd)
shift
seconds=${KESTRUN_README_BLOCK_SECONDS:-600}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [ $# -gt 0 ]; then
  readmes=("$@")
else
  mapfile -t readmes < <(cd "$tree" && find . -path ./build -prune -o -name '*.md' -type f -print |
    sed 's|^\./||' | LC_ALL=C sort | awk '$0 == "README.md" { print; next } { rest[++n] = $0 }
      END { for (i = 1; i <= n; ++i) print rest[i] }')
fi

# The tree's files outside build/, before and after.
list_files() { (cd "$tree" && find . -path ./build -prune -o -type f -print | LC_ALL=C sort); }
list_files >"$scratch/before.txt"

# Writes each ```sh block of FILE as block.N.sh in the scratch folder, with
# its starting line in block.N.line; prints the number of blocks.
extract_blocks() {
  awk -v out="$scratch/blocks/$2" '
    !inside && /^```sh[ \t]*$/ { inside = 1; ++n; start = NR; printf "" > (out "." n ".sh"); next }
    inside && /^```[ \t]*$/ { inside = 0; print start > (out "." n ".line"); close(out "." n ".sh"); next }
    inside { print > (out "." n ".sh") }
    END { print n + 0 }' "$tree/$1"
}

mkdir -p "$scratch/blocks" "$scratch/home" "$scratch/tmp"
failures=0
ran=0
index=0
for readme in "${readmes[@]}"; do
  index=$((index + 1))
  count=$(extract_blocks "$readme" "$index")
  for n in $(seq 1 "$count"); do
    block=$scratch/blocks/$index.$n.sh
    line=$(cat "$scratch/blocks/$index.$n.line")
    ran=$((ran + 1))
    status=0
    start=$SECONDS
    (cd "$tree" && HOME="$scratch/home" TMPDIR="$scratch/tmp" \
      timeout "$seconds" bash -euo pipefail "$block" </dev/null >"$scratch/output.txt" 2>&1) || status=$?
    echo "-- $readme:$line ($((SECONDS - start)) s)"
    if [ "$status" -ne 0 ]; then
      failures=$((failures + 1))
      {
        echo "check-readme-commands: $readme:$line: the block failed (exit status $status):"
        sed 's/^/    /' "$block"
        if grep -qiE 'error|killed' "$scratch/output.txt"; then
          echo "  its first lines naming an error:"
          grep -iE -m 10 'error|killed' "$scratch/output.txt" | sed 's/^/    /'
        fi
        echo "  its last output:"
        tail -n 20 "$scratch/output.txt" | sed 's/^/    /'
      } >&2
    fi
  done
done

list_files >"$scratch/after.txt"
left=$(comm -13 "$scratch/before.txt" "$scratch/after.txt")
if [ -n "$left" ]; then
  failures=$((failures + 1))
  echo "check-readme-commands: the blocks left files in the tree (outside build/):" >&2
  echo "$left" | sed 's/^/    /' >&2
fi

echo "-- README commands: $ran blocks run, $failures problems"
[ "$failures" -eq 0 ]
