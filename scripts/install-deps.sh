#!/bin/bash
# Installs the Debian packages that building and testing tobz needs, skipping those already present.
set -euo pipefail
packages=(
  make cmake g++          # the build
  libgtest-dev libgmock-dev libbenchmark-dev   # tests and benchmarks
  sdcc                    # sdasz80/sdldz80 assemble the Z80 runtime at build time
  libz80ex-dev            # the simulator's Z80 CPU
  libstb-dev              # PNG output of the simulator (stb_image_write)
  clang libclang-rt-14-dev  # libFuzzer and the sanitizer runtimes
  clang-format            # the house style, checked by CI
  nlohmann-json3-dev      # tobz-lsp's JSON (optional: without it the language server is skipped)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
# The VS Code extension's packages (its grammar test needs vscode-textmate and vscode-oniguruma),
# from the committed package-lock.json, with the machine's node and npm.
if command -v npm >/dev/null && [[ ! -d "$(dirname "$0")/../editors/vscode/node_modules" ]]; then
  (cd "$(dirname "$0")/../editors/vscode" && npm ci --no-audit --no-fund)
fi
