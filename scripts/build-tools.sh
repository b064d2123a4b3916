#!/bin/bash
# Builds the installed programs (or only the targets named), in a build folder of their own with the
# tests off, so that it never changes the cache of the test build. Shows one progress line instead
# of make's output; warnings and errors still come through.
#   bash scripts/build-tools.sh [BUILD_DIR] [JOBS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-run}
jobs=${2:-$(nproc)}
shift $(($# < 2 ? $# : 2))
targets=("$@")
what=${targets[*]:-the programs}
mkdir -p "$build"
if ! cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOBZ_TESTS=OFF \
  >"$build/configure.log" 2>&1; then
  cat "$build/configure.log" >&2
  exit 1
fi
# A terminal gets the percentage rewritten in place; a log gets only the last line.
if [[ -t 1 ]]; then ending=$'\r'; else ending=''; fi
start=$SECONDS
cmake --build "$build" -j "$jobs" ${targets[@]:+--target "${targets[@]}"} 2>&1 | awk -v what="$what" -v ending="$ending" '
  /^\[ *[0-9]+%\]/ {
    if (ending != "") { printf "building %s: %s%s", what, substr($0, 2, 4), ending; fflush() }
    next
  }
  /^Consolidate compiler generated dependencies|^g?make\[[0-9]+\]: (Entering|Leaving)/ { next }
  { if (ending != "") printf "\n"; print; fflush() }'
echo "built $what in $build in $((SECONDS - start)) s"
