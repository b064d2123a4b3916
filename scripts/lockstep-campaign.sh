#!/bin/bash
# The long lockstep campaign of our Z80 core against z80ex, run on demand (never by the suite):
#   bash scripts/lockstep-campaign.sh [BUILD] [INSTRUCTIONS] [FIRST_SEED] [THREADS]
# Builds lockstep_campaign in BUILD (default build) and runs random streams of a million
# instructions each until INSTRUCTIONS (default 300 million) have run in lockstep; every differing
# stream is printed with its seed and its shortest failing prefix. Needs libz80ex-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target lockstep_campaign -j "${JOBS:-6}"
exec "$build/tests/z80/lockstep_campaign" "${2:-300000000}" "${3:-1000}" "${4:-6}"
