#!/bin/bash
# One entry point for a fresh Debian machine: installs the packages the goal needs, then runs it.
#   bash scripts/dev.sh run    build only tobz and tobz-sim, compile examples/hello.bas and run it
#   bash scripts/dev.sh test   build everything and run the whole test suite
#   bash scripts/dev.sh web    build the playground into build/web (then make serve-web)
# Any other make goal works too (install, deb, sanitize, fuzz, bench, web-test).
set -euo pipefail
cd "$(dirname "$0")/.."
goal=${1:-run}
case "$goal" in
  run | install) groups=(run) ;;
  deb) groups=(run package) ;;
  web | serve-web) groups=(run test web) ;;
  web-test) groups=(run test faces web) ;;
  *) groups=(run test faces) ;;
esac
bash scripts/install-deps.sh "${groups[@]}"
exec make "$goal"
