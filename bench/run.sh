#!/bin/bash
# Runs the benchmark table against a build folder: bash bench/run.sh [BUILD] [extra tobz_bench options]
# The build must hold tobz, tobz-sim, tobz_bench, z80ex_bare, tobz_machine_run and peak_rss (make
# build does, with libz80ex-dev installed).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
work="$build/bench/work"
mkdir -p "$work"
# The language server's diagnostics, when it is built (it needs nlohmann-json).
if [[ -x "$build/bench/lsp_bench" ]]; then "$build/bench/lsp_bench"; echo; fi
"$build/bench/tobz_bench" \
  --tobz "$build/driver/tobz" \
  --sim "$build/sim/tobz-sim" \
  --bare "$build/bench/z80ex_bare" \
  --machine "$build/bench/tobz_machine_run" \
  --peak-rss "$build/bench/peak_rss" \
  --sdas "$(command -v sdasz80)" \
  --sdld "$(command -v sdldz80)" \
  --programs bench/programs \
  --work "$work" \
  "$@"
echo
"$build/bench/tobz_live_bench" bench/programs
