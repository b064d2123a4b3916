# Thin wrapper over CMake; `bash scripts/dev.sh GOAL` also installs the packages first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# The two programs alone (tests off) are built here, apart from $(BUILD), so that the run and the
# test builds never reconfigure each other.
RUN_BUILD ?= build-run
PREFIX ?= /usr/local

.PHONY: all build tools run install deb test sanitize fuzz bench clean golden format-check vscode vscode-grammar web web-test web-bench web-screenshot serve-web
all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

tools:
	@bash scripts/build-tools.sh $(RUN_BUILD) $(JOBS)

# The run command needs only the compiler and the simulator.
run:
	@bash scripts/build-tools.sh $(RUN_BUILD) $(JOBS) tobz tobz-sim
	$(RUN_BUILD)/driver/tobz examples/hello.bas
	$(RUN_BUILD)/sim/tobz-sim --summary examples/hello.ihx

# The programs, their manual pages, the documentation and the examples below PREFIX (DESTDIR is
# honoured, as cmake --install does).
install: tools
	cmake --install $(RUN_BUILD) --prefix $(PREFIX)

# A Debian package of the same files below /usr, in $(RUN_BUILD)/packages (needs dpkg-dev).
deb: tools
	cd $(RUN_BUILD) && cpack -G DEB >cpack.log || { cat cpack.log; exit 1; }
	@ls $(RUN_BUILD)/packages/*.deb

# The suite is built with warnings as errors, as CI builds it.
test: CMAKE_FLAGS += -DTOBZ_WERROR=ON
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer; any report fails it.
# The long share of the CPU lockstep streams (label lockstep_long) is left to the plain build, and
# so are the face tests (label face: tmux, Xvfb), which drive the command from outside.
SANITIZE_BUILD ?= build-asan
sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOBZ_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) -LE 'face|web|lockstep_long'

# Short libFuzzer runs of every target (clang); scripts/fuzz-campaign.sh runs long ones.
FUZZ_SECONDS ?= 60
fuzz:
	bash scripts/fuzz-campaign.sh --seconds $(FUZZ_SECONDS)

# Timings on demand, never part of the tests: compile time against sdasz80/sdldz80 and cat,
# scaling, peak memory and simulator speed.
bench: build
	bash bench/run.sh $(BUILD)

# Rewrites the expected outputs of tests/golden from the current compiler (and runtime bytes),
# the CommonModule's listing block once in tests/golden/common_module.block and a marker line in
# its place in each <name>.asm; `git diff tests/golden` then shows what changed.
golden:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) --target tobz -j $(JOBS)
	bash tests/golden/regenerate.sh $(BUILD)/driver/tobz

# The VS Code extension as editors/vscode/tobz.vsix: npm ci (the committed package-lock.json), the
# esbuild bundle with vscode-languageclient, then @vscode/vsce 2.x. Needs node 20 and npm only.
vscode:
	cp LICENSE editors/vscode/LICENSE
	cd editors/vscode && npm ci --no-audit --no-fund && npm run package

# Writes the extension's grammar again from the compiler's keyword tables (a test checks it).
vscode-grammar:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) --target tobz_grammar_gen -j $(JOBS)
	$(BUILD)/editors/vscode/tobz_grammar_gen > editors/vscode/syntaxes/tobz.tmLanguage.json

# The playground in $(BUILD)/web: a native build of $(BUILD) first (the runtime generator and the
# keyword tables), then emscripten's CMake (Release, no ports) in $(BUILD)/wasm, then the page's
# bundle (npm ci in web/, esbuild).
web:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target tobz_runtime tobz_grammar_gen tobz_playground_probe
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(BUILD)/wasm -DCMAKE_BUILD_TYPE=Release \
	  -DTOBZ_TESTS=OFF -DTOBZ_RUNTIME_TABLES=$(abspath $(BUILD))/runtime/generated/runtime_tables.cpp >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build $(BUILD)/wasm -j $(JOBS) --target tobz_web
	cd web && npm ci --no-audit --no-fund --loglevel=error
	node web/build.js --out $(BUILD)/web --wasm $(BUILD)/wasm/playground \
	  --grammar-gen $(BUILD)/editors/vscode/tobz_grammar_gen

# The playground's tests: the node differential against the native build and the browser tests.
web-test: web
	ctest --test-dir $(BUILD) --output-on-failure -L web

# The playground's timings on demand: the simulator in chromium against tobz-sim, page load,
# compiling in the page.
web-bench: web
	cmake --build $(BUILD) -j $(JOBS) --target tobz tobz-sim tobz_bench_gen
	node web/bench/bench.js --site $(BUILD)/web --bin $(BUILD) --programs bench/programs --work $(BUILD)/web-bench

# The README's picture of the playground, taken in headless chromium.
web-screenshot: web
	node web/test/screenshot.js $(BUILD)/web docs/images/playground.png

# Serves $(BUILD)/web on 127.0.0.1 (PORT=8000); python3's server gives .wasm its type.
PORT ?= 8000
serve-web:
	@echo "playground: http://127.0.0.1:$(PORT)/"
	python3 -m http.server $(PORT) --bind 127.0.0.1 --directory $(BUILD)/web

format-check:
	bash scripts/check-format.sh

clean:
	rm -rf $(BUILD) $(RUN_BUILD)
