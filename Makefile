# Thin wrapper over CMake; `bash scripts/dev.sh GOAL` also installs the packages first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build run test sanitize fuzz bench clean golden format-check
all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/driver/tobz examples/hello.bas
	$(BUILD)/sim/tobz-sim --summary examples/hello.ihx

# The suite is built with warnings as errors, as CI builds it.
test: CMAKE_FLAGS += -DTOBZ_WERROR=ON
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer; any report fails it.
# The face tests (label face: tmux, Xvfb) drive the command from outside and are left out.
SANITIZE_BUILD ?= build-asan
sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOBZ_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) -LE face

# Short libFuzzer runs of every target (clang); scripts/fuzz-campaign.sh runs long ones.
FUZZ_SECONDS ?= 60
fuzz:
	bash scripts/fuzz-campaign.sh --seconds $(FUZZ_SECONDS)

# Timings on demand, never part of the tests: compile time against sdasz80/sdldz80 and cat,
# scaling, peak memory and simulator speed.
bench: build
	bash bench/run.sh $(BUILD)

# Rewrites the expected outputs of tests/golden from the current compiler (and runtime bytes);
# `git diff tests/golden` then shows what changed.
golden:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) --target tobz -j $(JOBS)
	bash tests/golden/regenerate.sh $(BUILD)/driver/tobz

format-check:
	bash scripts/check-format.sh

clean:
	rm -rf $(BUILD)
