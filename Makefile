# The two front-door commands: `make run` and `make test`.
BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
# How long each fuzz target runs: briefly and repeatably (a fixed seed) in `make test`, longer
# and with fresh random seeds in `make fuzz`.
FUZZ_SECONDS ?= 10
FUZZ_LONG_SECONDS ?= 300
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: deps configure build fuzz-build run test fuzz bench clean format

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
	./$(BUILD_DIR)/dovrel

test: build fuzz-build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	cd $(FUZZ_DIR) && ctest --output-on-failure -j $(JOBS)

fuzz:
	$(MAKE) fuzz-build FUZZ_SECONDS=$(FUZZ_LONG_SECONDS) FUZZ_RANDOM=1
	cd $(FUZZ_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD_DIR)/bench/dovrel_bench
	./tests/e2e/with-display.sh ./$(BUILD_DIR)/bench/dovrel_e2e_bench
	./tests/e2e/with-display.sh ./$(BUILD_DIR)/bench/dovrel_notify_bench

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
