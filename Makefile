# Two entry points on a fresh Debian machine:
#   make run   installs what is needed, builds, and runs the system
#   make test  installs what is needed, builds with sanitizers, and runs every test
JOBS ?= $(shell nproc)

.PHONY: run test deps build build-test bench clean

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

clean:
	rm -rf build build-test build-bench
