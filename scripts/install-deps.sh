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
)
# The test group: optional faces of tobz-sim (the live window and sound, --gif) and what their
# tests drive them with (x11-apps: a second window to take the focus). `install-deps.sh run`
# leaves them out: the run command needs none.
if [[ "${1:-}" != run ]]; then
  packages+=(libsdl2-dev libgif-dev tmux xvfb xdotool x11-apps)
fi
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
