#!/bin/bash
# Runs the benchmark table against a build folder: bash bench/run.sh [BUILD] [extra tobz_bench options]
# The build must hold tobz, tobz-sim, tobz_bench, z80ex_bare and peak_rss (make build does).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
work="$build/bench/work"
mkdir -p "$work"
"$build/bench/tobz_bench" \
  --tobz "$build/driver/tobz" \
  --sim "$build/sim/tobz-sim" \
  --bare "$build/bench/z80ex_bare" \
  --peak-rss "$build/bench/peak_rss" \
  --sdas "$(command -v sdasz80)" \
  --sdld "$(command -v sdldz80)" \
  --programs bench/programs \
  --work "$work" \
  "$@"
echo
"$build/bench/tobz_live_bench" bench/programs
