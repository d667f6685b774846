# The two commands of the README, and their helpers. Everything is set up on first use.
#
# QUORIN_WEBKIT=4.0|4.1|6.0 picks the window's toolkit (make test QUORIN_WEBKIT=4.1), built in a
# folder of its own (build-4.1). Without it, build/ takes the first toolkit installed (setup
# installs one the system offers) and keeps that choice.
QUORIN_WEBKIT ?=
ifeq ($(QUORIN_WEBKIT),)
BUILD ?= build
else
BUILD ?= build-$(QUORIN_WEBKIT)
endif
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
export QUORIN_WEBKIT

.PHONY: all setup configure build run test test-asan test-tsan bench fuzz dev package clean

all: build

setup:
	@scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(QUORIN_WEBKIT),-DQUORIN_WEBKIT=$(QUORIN_WEBKIT)) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-marbleway.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: setup
	@scripts/test-sanitized.sh address

test-tsan: setup
	@scripts/test-sanitized.sh thread

# Benchmarks in a real window against a raw GTK/WebKit program; prints `figure` and `ratio` lines.
BENCH_REPS ?= 3
bench: build
	@BENCH_BUILD=$(BUILD) bench/run.sh $(BENCH_REPS)

# libFuzzer targets (clang), each for FUZZ_SECONDS from the committed corpus.
FUZZ_SECONDS ?= 60
fuzz: setup
	@fuzz/run.sh $(FUZZ_SECONDS)

# DEV=window shows the page in the debug window instead of a browser.
DEV ?= browser
dev: build
	@scripts/dev.sh $(BUILD) $(DEV)

# Marbleway's Debian package, written to $(BUILD)/.
package: build
	@cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)
