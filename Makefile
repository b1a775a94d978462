# Two entry points on a fresh Debian machine:
#   make run   installs what is needed, builds, and runs the system
#   make test  installs what is needed, builds with sanitizers, and runs every test
JOBS ?= $(shell nproc)

.PHONY: run test deps build build-test bench fuzz clean

deps:
	./scripts/install-deps

PROGRAMS = qvagent qvconn qvedit qvrexx qvpics

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BENCHMARKS=OFF
	cmake --build build -j $(JOBS) --target $(PROGRAMS)

run: build
	./scripts/run-system build

build-test: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BENCHMARKS=OFF
	cmake --build build-test -j $(JOBS)

test: build-test
	cd build-test && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release
	cmake --build build-bench -j $(JOBS)
	./bench/run-all build-bench

# Fuzzing with libFuzzer under clang: every target (or those in FUZZ_TARGETS) for
# FUZZ_SECONDS, two at a time, each from a scratch copy of its corpus in build-fuzz/corpus
# (FUZZ_MERGE=1 adds the inputs that reach new code to fuzz/corpus).
FUZZ_SECONDS ?= 300
FUZZ_TARGETS ?=

fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DQV_FUZZ=ON -DQV_SANITIZE=OFF -DQV_BENCHMARKS=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	./scripts/run-fuzz build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf build build-test build-bench build-fuzz
