# make test  - install what is missing, build, run every test (plain and sanitizer builds)
# make run   - install what is missing, build and start the program
# make bench - build and run the benchmarks
JOBS    ?= $(shell nproc)
BUILD   ?= build
ASAN    ?= build-asan
GEN     := -G Ninja
export QT_QPA_PLATFORM ?= offscreen

.PHONY: deps configure build test test-asan test-plain bench clean run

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

# The program folder: run/ in the checkout unless MORVA_HOME names another.
# It holds the data; the programs and their report layouts stay in the
# build's bin/ (morva95p beside morva95), reached through a launcher
# written into the folder.
# The tests' offscreen default is not for the real program: only a platform
# the user set (or RUN_QPA) is passed on.
RUN_HOME := $(if $(MORVA_HOME),$(MORVA_HOME),$(CURDIR)/run)
RUN_QPA ?= $(if $(filter environment,$(origin QT_QPA_PLATFORM)),$(QT_QPA_PLATFORM))

run: build
	@if [ -z "$(RUN_QPA)" ] && [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: morva95 is a desktop program and needs a graphical session;" >&2; \
	  echo "no DISPLAY or WAYLAND_DISPLAY is set (start it from a desktop, or over ssh -X)." >&2; \
	  exit 1; fi
	@mkdir -p "$(RUN_HOME)"
	@printf '#!/bin/sh\nMORVA_HOME="%s" exec "%s" "$$@"\n' "$(RUN_HOME)" \
	  "$(CURDIR)/$(BUILD)/bin/morva95" > "$(RUN_HOME)/morva95" && chmod +x "$(RUN_HOME)/morva95"
	@cd "$(RUN_HOME)" && env -u QT_QPA_PLATFORM MORVA_HOME="$(RUN_HOME)" \
	  $(if $(RUN_QPA),QT_QPA_PLATFORM=$(RUN_QPA)) "$(CURDIR)/$(BUILD)/bin/morva95"

clean:
	rm -rf $(BUILD) $(ASAN) build-bench
