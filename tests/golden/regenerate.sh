#!/bin/bash
# Rewrites the expected outputs of every golden program from the given tobz binary. Run it after
# an intended change (or a change of the runtime bytes), then read `git diff tests/golden`.
#   bash tests/golden/regenerate.sh build-compiler/driver/tobz      (or: make golden)
# Partners: <name>.asm, <name>.ihx, <name>.out (stdout), <name>.err (stderr), <name>.status (exit
# status); a partner that would be empty (or a status of 0) is not kept.
# The CommonModule's block of a listing (the line "<tab>; Common module" and the ".db" lines that
# follow it) is the same in every listing: it is written once, to common_module.block, and each
# <name>.asm holds the line "<tab>; Common module: common_module.block" in its place. golden_test.cpp
# cuts the block by the same rule, compares every other byte per program and the block once.
set -euo pipefail
tobz=$(realpath "${1:?usage: regenerate.sh path/to/tobz}")
cd "$(dirname "$0")"
marker=$'\t; Common module: common_module.block'
block=$(mktemp)
trap 'rm -f "$block" common_module.block.new' EXIT

# Moves the block of listing $1 to $block and leaves the marker in its place.
cut_common_block() {
  awk -v marker="$marker" -v block="$block" '
    !seen && $0 == "\t; Common module" { seen = 1; inside = 1; print > block; next }
    inside && /^\t\.db / { print > block; next }
    inside { print marker; inside = 0 }
    { print }
    END { if (inside) print marker }
  ' "$1" >"$1.cut"
  mv "$1.cut" "$1"
}

rm -f common_module.block.new
for source in *.bas; do
  name=${source%.bas}
  rm -f "$name.asm" "$name.ihx" "$name.out" "$name.err" "$name.status" "$name.ihx.tmp"
  status=0
  "$tobz" "$source" >"$name.out" 2>"$name.err" || status=$?
  [ -s "$name.out" ] || rm -f "$name.out"
  [ -s "$name.err" ] || rm -f "$name.err"
  [ "$status" -eq 0 ] || echo "$status" >"$name.status"
  [ -f "$name.asm" ] || continue
  : >"$block"
  cut_common_block "$name.asm"
  [ -s "$block" ] || continue
  if [ ! -f common_module.block.new ]; then
    cp "$block" common_module.block.new
  elif ! cmp -s "$block" common_module.block.new; then
    echo "regenerate.sh: $name.asm has another CommonModule block than the programs before it" >&2
    exit 1
  fi
done
[ -f common_module.block.new ] || { echo "regenerate.sh: no listing has a CommonModule block" >&2; exit 1; }
mv common_module.block.new common_module.block
echo "regenerated $(ls *.bas | wc -l) golden programs and common_module.block in tests/golden"
