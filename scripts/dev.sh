#!/bin/bash
# One entry point for a fresh Debian machine: installs what is missing, then runs a make goal.
#   bash scripts/dev.sh run    compile examples/hello.bas and run it in the simulator
#   bash scripts/dev.sh test   build and run the whole test suite
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh "${1:-run}"
exec make "${1:-run}"
