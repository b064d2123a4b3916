#!/bin/bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for a fixed time, then prints
# the executions and findings of every target. CI runs it short; run it long on demand:
#   bash scripts/fuzz-campaign.sh                     # 60 s per target, one process each, in parallel
#   bash scripts/fuzz-campaign.sh --seconds 900 --jobs 15 --targets "compile program"
# Exit status 1 when any target found something (crash, leak, timeout, out-of-memory): the
# reproducer lies in the printed artifacts folder; replay it with the target and the file.
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."

seconds=60
jobs=1
targets="compile hex program lsp dap"
build=build-fuzz
parallel=1  # targets side by side when each runs as one process
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --targets) targets=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --one-at-a-time) parallel=0; shift ;;
    *) echo "usage: $0 [--seconds N] [--jobs N] [--targets \"compile hex program lsp dap\"] [--build DIR] [--one-at-a-time]" >&2; exit 1 ;;
  esac
done
((jobs > 1)) && parallel=0

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOBZ_FUZZ=ON >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done) >/dev/null

work=tests/fuzz/corpus-work   # grows between runs; not part of the repository
run_target() {
  local t=$1
  local dir="$work/$t" out="$work/$t-run"
  mkdir -p "$dir" "$out/artifacts"
  rm -f "$out"/fuzz-*.log "$out"/single.log
  local bin dict=()
  bin=$(realpath "$build/tests/fuzz/fuzz_$t")
  [[ $t == compile ]] && dict=(-dict="$(realpath tests/fuzz/tobz.dict)")
  local common=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
                -artifact_prefix="$(realpath "$out/artifacts")/" "${dict[@]}"
                "$(realpath "$dir")" "$(realpath "tests/fuzz/corpus/$t")")
  if ((jobs > 1)); then
    (cd "$out" && "$bin" -jobs="$jobs" -workers="$jobs" "${common[@]}" >/dev/null 2>&1) || true
  else
    (cd "$out" && "$bin" "${common[@]}" >single.log 2>&1) || true
  fi
}

start=$(date +%s)
if ((parallel)); then
  pids=()
  for t in $targets; do run_target "$t" & pids+=($!); done
  for p in "${pids[@]}"; do wait "$p"; done
else
  for t in $targets; do run_target "$t"; done
fi

found=0
printf '\n%-10s %14s %10s %8s  %s\n' target executions exec/s findings artifacts
for t in $targets; do
  out="$work/$t-run"
  logs=("$out"/fuzz-*.log "$out"/single*.log)
  execs=$(awk '/stat::number_of_executed_units/ {s += $2} END {print s + 0}' "${logs[@]}" /dev/null)
  rate=$((execs / (seconds > 0 ? seconds : 1) ))
  n=$(find "$out/artifacts" -type f | wc -l)
  # A job that died before its final stats still counts as a finding.
  crashed=$(cat "${logs[@]}" /dev/null | grep -c -E '^==[0-9]+==ERROR|^SUMMARY: |deadly signal' || true)
  if ((n > 0 || crashed > 0)); then found=1; fi
  printf '%-10s %14d %10d %8d  %s\n' "$t" "$execs" "$rate" "$n" "$out/artifacts"
  for f in $(find "$out/artifacts" -type f | head -5); do echo "    $f"; done
done
echo "wall time: $(( $(date +%s) - start )) s, $seconds s per target, $jobs job(s) each"
exit $found
