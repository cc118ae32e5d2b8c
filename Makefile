# make test  - install what is missing, build, run every test (plain and sanitizer builds)
# make run   - install what is missing, build and start the program
# make bench - build and run the benchmarks
JOBS    ?= $(shell nproc)
BUILD   ?= build
ASAN    ?= build-asan
GEN     := -G Ninja
export QT_QPA_PLATFORM ?= offscreen

.PHONY: deps configure build test test-asan test-plain bench clean

deps:
	@tools/install-deps

$(BUILD)/build.ninja: deps
	@cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

$(ASAN)/build.ninja: deps
	@cmake -S . -B $(ASAN) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DMORVA_SANITIZE=ON -DMORVA_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null

build: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS)

test-asan: deps $(ASAN)/build.ninja
	@cmake --build $(ASAN) -j $(JOBS)
	@cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

test-plain: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The sanitizer run first, so that the plain run's summary closes the output.
test: deps
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory test-plain

bench: deps
	@cmake -S . -B build-bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DMORVA_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS) --target benchmarks
	@build-bench/bench/benchmarks

clean:
	rm -rf $(BUILD) $(ASAN) build-bench
