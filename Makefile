# Two entry points on a fresh Debian machine:
#   make run   installs what is needed, builds, and runs the system
#   make test  installs what is needed, builds with sanitizers, and runs every test
JOBS ?= $(shell nproc)

.PHONY: run test deps build build-test bench fuzz install package clean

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

# Installs the programs, libraries, examples, desktop entries, icons, man pages and the
# systemd user unit under PREFIX (DESTDIR honoured; see cmake/install.cmake), then
# refreshes the dynamic loader's cache, so that Regina finds libqvrexx.so, and the
# desktop's table of the programs for each file type.
PREFIX ?= /usr/local

install: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build build -j $(JOBS) --target qv_install_files
	DESTDIR="$(DESTDIR)" cmake --install build --strip
	if [ -z "$(DESTDIR)" ] && [ "$$(id -u)" -eq 0 ]; then ldconfig; fi
	if [ -z "$(DESTDIR)" ]; then update-desktop-database -q "$(PREFIX)/share/applications"; fi

# The Debian package build-package/quorvane_<version>_<arch>.deb, installed under /usr.
package: deps
	cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DQV_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build build-package -j $(JOBS) --target qv_install_files
	cd build-package && cpack -G DEB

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
	rm -rf build build-test build-bench build-fuzz build-package
