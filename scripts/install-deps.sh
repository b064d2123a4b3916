#!/bin/bash
# Installs the Debian packages of the named groups, skipping those already present:
#   bash scripts/install-deps.sh run test
# With no group named it installs run and test. Each command installs only what it needs:
#   run      building tobz and tobz-sim and running them (dev.sh run, make install)
#   test     the suite, the benchmarks, fuzzing, the sanitizer builds, the style check (dev.sh test)
#   package  make deb
#   faces    libraries that only the optional faces use (a window, sound, a line editor, JSON);
#            dev.sh test installs them too, so that the faces' tests run
#   web      the playground (make web) and its tests: emscripten and chromium, without their
#            recommended packages, and the npm packages of web/
set -euo pipefail

run=(
  make cmake g++    # the build
  sdcc              # sdasz80/sdldz80 assemble the Z80 runtime at build time
  libstb-dev        # PNG output of the simulator (stb_image_write)
)
test=(
  libgtest-dev libgmock-dev  # the test suite
  libz80ex-dev               # the reference Z80 that the tests and the benchmark check our core against
  clang libclang-rt-14-dev   # libFuzzer and the sanitizer runtimes
  clang-format               # the house style, checked by CI
  python3-junitparser        # reads tobz-test's JUnit XML in the suite
  lcov                       # genhtml reads tobz-test's and tobz-sim's coverage in the suite
  perl                       # prove reads tobz-test's TAP in the suite
  tmux xvfb xdotool          # the live faces' tests drive the terminal and the window with them
  x11-apps                   # a second window, to take the focus from the live window
)
package=(
  dpkg-dev          # dpkg-shlibdeps, which CPack's DEB generator runs to find the dependencies
)
faces=(
  libsdl2-dev       # the live window and its sound
  libgif-dev        # --gif, animated pictures
  libedit-dev       # a line editor
  nlohmann-json3-dev  # JSON
)
web=(
  emscripten        # em++ and emcmake build the compiler and the simulator to WebAssembly
  chromium          # the browser tests run the page in headless chromium
)

(($#)) || set -- run test
groups=("$@")
wanted=()
for group in "$@"; do
  case "$group" in
    run) wanted+=("${run[@]}") ;;
    test) wanted+=("${test[@]}") ;;
    package) wanted+=("${package[@]}") ;;
    faces) wanted+=("${faces[@]}") ;;
    web) ;;
    *) echo "install-deps.sh: no package group '$group' (run, test, package, faces, web)" >&2; exit 1 ;;
  esac
done
# Installs those of the packages given that are missing; apt-get's options come first, up to "--".
install_missing() {
  local options=() missing=() p
  while [[ $1 != -- ]]; do options+=("$1"); shift; done
  shift
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${options[@]}" "${missing[@]}"
}

((${#wanted[@]} == 0)) || install_missing -- "${wanted[@]}"
# The web group's packages are large: their recommended packages (fonts, desktop integration) are
# left out.
asked() {
  local group
  for group in "${groups[@]}"; do [[ $group == "$1" ]] && return 0; done
  return 1
}
if asked web; then
  install_missing --no-install-recommends -- "${web[@]}"
  # CodeMirror, esbuild and puppeteer-core from web/package-lock.json; puppeteer-core drives
  # Debian's chromium and downloads no browser of its own.
  if command -v npm >/dev/null && [[ ! -d "$(dirname "$0")/../web/node_modules" ]]; then
    (cd "$(dirname "$0")/../web" && npm ci --no-audit --no-fund)
  fi
fi

# The VS Code extension's packages (its grammar test needs vscode-textmate and vscode-oniguruma),
# from the committed package-lock.json, with the machine's node and npm.
# Only the test group needs them.
if asked test && command -v npm >/dev/null &&
  [[ ! -d "$(dirname "$0")/../editors/vscode/node_modules" ]]; then
  (cd "$(dirname "$0")/../editors/vscode" && npm ci --no-audit --no-fund)
fi
