# Thin wrapper over CMake; `bash scripts/dev.sh GOAL` also installs the packages first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build run test sanitize fuzz bench clean golden
all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/driver/tobz examples/hello.bas
	$(BUILD)/sim/tobz-sim --summary examples/hello.ihx

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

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

clean:
	rm -rf $(BUILD)
