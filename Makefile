# The two commands of the README: `make demo` and `make test`. Both set the machine up first.
# BUILD selects the build folder (default build/); several can exist side by side.
BUILD ?= build
ROOT := $(CURDIR)
BIN := $(abspath $(BUILD))/bin
DEPS := $(ROOT)/.deps
JOBS ?= $(shell nproc)
# The tests spend part of their time waiting for the programs and windows they start: with one test
# more than there are processors, those waits are filled (the processors were idle 11 % of a run
# with as many tests as processors, 2 % with one more).
TEST_JOBS ?= $(shell echo $$(( $(JOBS) + 1 )))
CTEST_ARGS ?=
GENERATOR := -G Ninja

.PHONY: all setup deps build build-ship build-host build-tests test test-guide demo bench fuzz long-test format clean

all: build

setup:
	@bash scripts/setup.sh

deps: setup
	@bash scripts/fetch-deps.sh $(DEPS)

$(BUILD)/ship/build.ninja: | deps
	@cmake -S . -B $(BUILD)/ship $(GENERATOR) -DINSTALLER_KIND=ship -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/toolchain-mingw32.cmake -DMINGW_THREAD_MODEL=win32 \
	  -DDEPS_DIR=$(DEPS) -DNORVANE_BIN_DIR=$(BIN) >/dev/null

$(BUILD)/host/build.ninja: | deps
	@cmake -S . -B $(BUILD)/host $(GENERATOR) -DINSTALLER_KIND=host -DCMAKE_BUILD_TYPE=Release \
	  -DDEPS_DIR=$(DEPS) -DNORVANE_BIN_DIR=$(BIN) >/dev/null

# The tests link the ship build's libraries (cmake/Libraries.cmake).
$(BUILD)/test/build.ninja: | deps
	@cmake -S . -B $(BUILD)/test $(GENERATOR) -DINSTALLER_KIND=test -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/toolchain-mingw32.cmake -DMINGW_THREAD_MODEL=posix \
	  -DDEPS_DIR=$(DEPS) -DNORVANE_BIN_DIR=$(BIN) -DNORVANE_SHIP_BUILD_DIR=$(abspath $(BUILD))/ship >/dev/null

build-ship: deps $(BUILD)/ship/build.ninja
	@cmake --build $(BUILD)/ship -j $(JOBS)

build-host: deps $(BUILD)/host/build.ninja
	@cmake --build $(BUILD)/host -j $(JOBS)

build: build-ship build-host

build-tests: build $(BUILD)/test/build.ninja
	@cmake --build $(BUILD)/test -j $(JOBS)

# One X server for the whole run: tests that show windows use it, the others ignore it.
test: build-tests
	@cd $(BUILD)/test && xvfb-run -a -s "-screen 0 1024x768x24" \
	  ctest --output-on-failure -j $(TEST_JOBS) $(CTEST_ARGS)

# Every command example of the guide (docs/) against the programs, in a Wine prefix of its own
# (several minutes). `make test` runs only the cheap part of it.
test-guide: build-tests
	@SHIP_BIN_DIR=$(BIN) TEST_BIN_DIR=$(abspath $(BUILD))/test/bin SOURCE_DIR=$(ROOT) \
	  TEST_WORK_DIR=$(abspath $(BUILD))/test/work /usr/bin/python3 tests/docs/guide_examples.py

demo: build
	@bash scripts/demo.sh $(BIN) $(abspath $(BUILD))

# The benchmarks (not tests: they print figures against a reference measured in the same run).
bench: build-tests
	@bash scripts/setup.sh --bench
	@bash bench/packet/run.sh $(abspath $(BUILD))
	@bash bench/install/run.sh $(abspath $(BUILD))
	@bash bench/window/run.sh $(abspath $(BUILD))

# The long mutation run: FUZZ_CASES cases per target (the bounded run is part of `make test`).
FUZZ_CASES ?= 100000
fuzz: build-tests
	@bash scripts/fuzz.sh $(FUZZ_CASES) $(abspath $(BUILD))

# The slower hardening cases that `make test` leaves out: the kills at start-up and during the
# post-install items, paths near 260 characters, the busy file replaced at a restart.
long-test: build-tests
	@cd $(BUILD)/test && NORVANE_LONG_TESTS=1 xvfb-run -a -s "-screen 0 1024x768x24" \
	  ctest --output-on-failure -R 'install_faults|killed_installer|busy_file_restart' $(CTEST_ARGS)

# One layout for every C++ file of ours, by the root .clang-format (a test checks it is kept).
format: setup
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
