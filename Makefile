# The two front-door commands: `make run` and `make test`.
BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
# How long each fuzz target runs: briefly and repeatably (a fixed seed) in `make test`, longer
# and with fresh random seeds in `make fuzz`.
FUZZ_SECONDS ?= 10
FUZZ_LONG_SECONDS ?= 300
BUILD_TYPE ?= RelWithDebInfo
# `make demo`: a development build of its own, for the demo page on a fixed local port.
DEMO_DIR ?= build-demo
DEMO_PORT ?= 8743
# `make install`: where the program goes (DESTDIR, when set, is put in front of it).
PREFIX ?= /usr/local
# `make repo`: the signed apt repository (REPO_DIR) made from the Debian packages in PACKAGES,
# with the publisher's key (DOVREL_REPO_SIGNING_KEY_FILE or DOVREL_REPO_SIGNING_KEY).
PACKAGES ?= $(BUILD_DIR)
REPO_DIR ?= $(BUILD_DIR)/repo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

# The sanitizer builds, each in a tree of its own: address and undefined behaviour for the unit
# tests and the real-window tests below, thread for the unit tests.
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
# The real-window cases run under address and undefined-behaviour checks: those that drive page
# input, the bridge and its carriers hardest (the memory soak is left to the plain build).
ASAN_E2E ?= ^e2e[.](BridgeTest|DocumentsTest|EventsTest|LoadTest[.](TenThousand|Reloading)|MenusTest|NotificationsTest|PageScriptsTest|Carriers/PageScriptsOnEachCarrierTest)
# Findings end the test that meets them. The engine and the toolkit are not instrumented: their
# allocations at exit are not ours to judge, so leaks are checked in the unit tests only.
ASAN_CHECKS = strict_string_checks=1:detect_stack_use_after_return=1
SANITIZER_ENV = UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# Everything the sanitizer trees run but these, which only read files or run other tools.
SANITIZER_SKIP = ^(layering|page_api_.*|e2e_cases_registered)$$

.PHONY: deps configure build fuzz-build run test fuzz bench clean format asan tsan install package \
	repo demo

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The page-input decoders, built with clang, libFuzzer and the address and undefined-behaviour
# sanitizers in a tree of their own.
fuzz-build: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++-16 -DDOVREL_FUZZERS=ON \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOVREL_FUZZ_SECONDS=$(FUZZ_SECONDS) \
		-DDOVREL_FUZZ_SEED=$(if $(FUZZ_RANDOM),0,1) $(CMAKE_FLAGS)
	cmake --build $(FUZZ_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/bin/dovrel

test: build fuzz-build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	cd $(FUZZ_DIR) && ctest --output-on-failure -j $(JOBS)

# The demo page (demo/) from a local HTTPS server, in a development build that runs beside an
# installed Dovrel.
demo: deps
	./demo/run.sh $(DEMO_DIR) $(DEMO_PORT) $(JOBS)

# The program, its desktop entry, icons and AppStream metadata under $(PREFIX).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The Debian package (into $(BUILD_DIR)); a development build is refused.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

repo: deps
	./scripts/make-repo.sh $(PACKAGES) $(REPO_DIR)

asan: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DDOVREL_SANITIZE=address,undefined \
		$(CMAKE_FLAGS)
	cmake --build $(ASAN_DIR) -j $(JOBS) --target dovrel_unit_tests dovrel_e2e_tests
	cd $(ASAN_DIR) && $(SANITIZER_ENV) ASAN_OPTIONS=$(ASAN_CHECKS):detect_leaks=1 \
		ctest --output-on-failure -j $(JOBS) -L unit \
		-E '$(SANITIZER_SKIP)'
	cd $(ASAN_DIR) && $(SANITIZER_ENV) ASAN_OPTIONS=$(ASAN_CHECKS):detect_leaks=0 \
		ctest --output-on-failure -j $(JOBS) -L e2e -R '$(ASAN_E2E)'

tsan: deps
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DDOVREL_SANITIZE=thread $(CMAKE_FLAGS)
	cmake --build $(TSAN_DIR) -j $(JOBS) --target dovrel_unit_tests
	cd $(TSAN_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) -L unit \
		-E '$(SANITIZER_SKIP)'

fuzz:
	$(MAKE) fuzz-build FUZZ_SECONDS=$(FUZZ_LONG_SECONDS) FUZZ_RANDOM=1
	cd $(FUZZ_DIR) && ctest --output-on-failure -j $(JOBS)

# The benchmarks are not part of the default build (`make test` runs none of them).
BENCH_TARGETS = dovrel_bench dovrel_e2e_bench dovrel_notify_bench dovrel_startup_bench

bench: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(BENCH_TARGETS)
	./$(BUILD_DIR)/bin/dovrel_bench
	./tests/e2e/with-display.sh ./$(BUILD_DIR)/bench/bin/dovrel_e2e_bench
	./tests/e2e/with-display.sh ./$(BUILD_DIR)/bench/bin/dovrel_e2e_bench --without-frame-calls
	./tests/e2e/with-display.sh ./$(BUILD_DIR)/bin/dovrel_notify_bench
	./tests/e2e/with-display.sh ./$(BUILD_DIR)/bin/dovrel_startup_bench

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(ASAN_DIR) $(TSAN_DIR) $(DEMO_DIR)
