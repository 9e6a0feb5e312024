# Kestrel: `make run` builds the game and its default data and starts it; `make test` builds
# the sanitizer trees and a clang tree of the hash tests (the same bits under a second compiler)
# and runs every test. Both install what is missing on a Debian machine.
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
BUILD ?= build
# WERROR=ON makes every warning an error in the test trees (.ci/run sets it).
WERROR ?= OFF
MAKEFLAGS += --no-print-directory
# ccache, where the machine has it, shares compiled objects between build trees and checkouts.
CCACHE := $(shell command -v ccache 2>/dev/null)
LAUNCHER := $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

.PHONY: run test bench deps release clean

deps:
	@sh tools/setup-deps.sh

# The game and its default data set (written by the build into $(BUILD)/release/data, again only
# where something changed); no tests, no benchmarks.
release: deps
	cmake $(LAUNCHER) -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DKESTREL_TESTS=OFF -DKESTREL_BENCH=OFF
	cmake --build $(BUILD)/release -j $(JOBS)

run: release
	$(BUILD)/release/kestrel --data $(BUILD)/release/data $(ARGS)

# The benchmarks, built for speed in a tree of their own.
bench: deps
	cmake $(LAUNCHER) -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DKESTREL_TESTS=OFF -DKESTREL_BENCH=ON
	cmake --build $(BUILD)/bench -j $(JOBS)

test: deps
	cmake $(LAUNCHER) -S . -B $(BUILD)/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_SANITIZE=thread \
	    -DKESTREL_THREADED_ONLY=ON -DKESTREL_BENCH=OFF -DKESTREL_WERROR=$(WERROR)
	cmake --build $(BUILD)/tsan -j $(JOBS)
	cmake $(LAUNCHER) -S . -B $(BUILD)/clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
	    -DKESTREL_HASH_TESTS_ONLY=ON -DKESTREL_BENCH=OFF -DKESTREL_WERROR=$(WERROR)
	cmake --build $(BUILD)/clang -j $(JOBS) --target kestrel_hash_tests
	cmake $(LAUNCHER) -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_SANITIZE=address,undefined \
	    -DKESTREL_TSAN_TREE=$(abspath $(BUILD)/tsan) -DKESTREL_CLANG_TREE=$(abspath $(BUILD)/clang) \
	    -DKESTREL_BENCH=ON -DKESTREL_WERROR=$(WERROR)
	cmake --build $(BUILD)/test -j $(JOBS)
	cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS) --timeout 600

clean:
	rm -rf $(BUILD)
