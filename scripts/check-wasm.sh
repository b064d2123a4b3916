#!/bin/bash
# Checks that the Z80 core (sim/z80/) compiles to WebAssembly with Debian's emscripten package and
# runs there exactly as natively: tests/z80/portable_run.cpp is built with g++ and with em++, run
# natively and under node, and both must print the same digest.
#   bash scripts/check-wasm.sh [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
work="${1:-build/wasm-check}"
mkdir -p "$work"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
flags=(-std=c++20 -O2 -Wall -Wextra -Werror -I.)
g++ "${flags[@]}" -o "$work/portable_run" tests/z80/portable_run.cpp
# node 18 and later have fetch(), which emscripten 3.1.6 would try on the .wasm file beside it:
# compiling it synchronously reads it from the disc instead
em++ "${flags[@]}" -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -o "$work/portable_run.js" tests/z80/portable_run.cpp
native="$("$work/portable_run")"
wasm="$(node "$work/portable_run.js")"
echo "native: $native"
echo "wasm:   $wasm"
[[ "$native" == "$wasm" ]] || { echo "check-wasm: the WebAssembly build differs" >&2; exit 1; }
echo "check-wasm: the core runs the same under WebAssembly"
