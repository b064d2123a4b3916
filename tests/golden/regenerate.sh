#!/bin/bash
# Rewrites the expected outputs of every golden program from the given tobz binary. Run it after
# an intended change (or a change of the runtime bytes), then read `git diff tests/golden`.
#   bash tests/golden/regenerate.sh build-compiler/driver/tobz      (or: make golden)
# Partners: <name>.asm, <name>.ihx, <name>.out (stdout), <name>.err (stderr), <name>.status (exit
# status); a partner that would be empty (or a status of 0) is not kept.
set -euo pipefail
tobz=$(realpath "${1:?usage: regenerate.sh path/to/tobz}")
cd "$(dirname "$0")"
for source in *.bas; do
  name=${source%.bas}
  rm -f "$name.asm" "$name.ihx" "$name.out" "$name.err" "$name.status" "$name.ihx.tmp"
  status=0
  "$tobz" "$source" >"$name.out" 2>"$name.err" || status=$?
  [ -s "$name.out" ] || rm -f "$name.out"
  [ -s "$name.err" ] || rm -f "$name.err"
  [ "$status" -eq 0 ] || echo "$status" >"$name.status"
done
echo "regenerated $(ls *.bas | wc -l) golden programs in tests/golden"
