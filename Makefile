# Set-up, build, run and test in one step each: make run, make test, make asan, make board,
# make tidy, make lint.
# make run installs and builds only the game; make test adds the tests, benchmarks and tools.
JOBS ?= 2
# Tests ctest runs at once (tests that bound their own time run alone whatever it is).
TEST_JOBS ?= 1
BUILD ?= build
ASAN_BUILD ?= build-asan
WEB_BUILD ?= build-web
MAKEFLAGS += --no-print-directory

.PHONY: run test asan tidy deps-run deps-test configure game build build-asan clean web web-test \
  board deps-board lint deps-lint

run: game
	./$(BUILD)/kessaria

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(TEST_JOBS)

asan: build-asan
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(TEST_JOBS)

# clang-tidy with the checks of .clang-tidy over the whole tree; fails with its findings.
tidy: deps-test
	JOBS=$(JOBS) ./tools/ci/run-clang-tidy.sh

# The include order, clang-format, shellcheck, ESLint and flake8 over the tree; fails naming the
# findings (tools/lint/lint.sh).
lint: deps-lint
	./tools/lint/lint.sh

deps-lint:
	./tools/setup-deps.sh lint

deps-run:
	./tools/setup-deps.sh run

deps-test:
	./tools/setup-deps.sh test

deps-board:
	./tools/setup-deps.sh board

# The leaderboard server on a SQLite file in the project root, on http://127.0.0.1:8080.
board: deps-board
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DKESSARIA_TESTS=OFF -DKESSARIA_BENCH=OFF)
	cmake --build $(BUILD) -j$(JOBS) --target kessaria-board
	./$(BUILD)/kessaria-board --db board.sqlite

# The game alone. A new build folder leaves the tests and benchmarks out; one that make test
# configured keeps them.
game: configure
	cmake --build $(BUILD) -j$(JOBS) --target kessaria

configure: deps-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DKESSARIA_TESTS=OFF -DKESSARIA_BENCH=OFF)

build: deps-test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESSARIA_TESTS=ON -DKESSARIA_BENCH=ON
	cmake --build $(BUILD) -j$(JOBS)

# With clang, as the fuzzers: it builds the sanitized programs in half the time GCC takes.
build-asan: deps-test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKESSARIA_SANITIZE=ON -DKESSARIA_BENCH=OFF \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(ASAN_BUILD) -j$(JOBS)

# The web page's files alone in $(WEB_BUILD)/page/, to upload; its libraries are built once into a
# cache outside the clone.
# emcc needs Debian's node modules (acorn) when the machine's node is not Debian's.
# The first configure leaves the tests out; one that web-check added them to keeps them.
web: configure
	prefix=$$(./tools/setup-prefix.sh ./tools/web/build-deps.sh) && \
	  emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DKESSARIA_WEB_DEPS="$$prefix" \
	    $(if $(wildcard $(WEB_BUILD)/CMakeCache.txt),,-DKESSARIA_TESTS=OFF -DKESSARIA_BENCH=OFF)
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j$(JOBS) --target web_page

# The page is tested against a real kessaria-board (and board-load sends it games): its libraries
# come first, so that the desktop build's configure (in web) finds them.
web-test: deps-board web
	cmake --build $(BUILD) -j$(JOBS) --target kessaria-board board-load
	./tools/web/asyncify-link-test.sh
	KESSARIA_BOARD="$(CURDIR)/$(BUILD)/kessaria-board" ./tools/web/run-test.sh $(WEB_BUILD)/page

# The page's loading figures: a new visitor's first title frame and the bytes on the wire until
# then, on DevTools' Fast 3G and 9 Mbit/s presets, each page served by kessaria-board --site;
# WEB_FIGURES_BEFORE names the page folder of an older build to measure beside this one.
WEB_FIGURES_BEFORE ?=
WEB_FIGURES_RUNS ?= 3
.PHONY: web-figures
web-figures: deps-board web
	cmake --build $(BUILD) -j$(JOBS) --target kessaria-board
	KESSARIA_BOARD="$(CURDIR)/$(BUILD)/kessaria-board" ./tools/web/web-figures.sh \
	  --runs $(WEB_FIGURES_RUNS) $(WEB_BUILD)/page $(WEB_FIGURES_BEFORE)

# The canvas's tests built for the web and run under node, on the wasm SIMD routines the page
# draws with; GoogleTest and Google Benchmark for wasm are built once into a cache outside the
# clone. They are built in the page's own folder, which has the libraries they test already
# built with the same flags. make web-bench sets the busy stage frame in wasm beside the desktop's.
WEB_CHECK_BUILD ?= $(WEB_BUILD)
WEB_NOSIMD_BUILD ?= build-web-nosimd
.PHONY: web-check web-check-build web-check-configure web-bench
web-test: web-check

web-check: web-check-build
	ctest --test-dir $(WEB_CHECK_BUILD) --output-on-failure

# The page and the canvas's test programs for the web, built and not run (CI builds them ahead).
web-check-build: web
	$(MAKE) web-check-configure WEB_CHECK_BUILD=$(WEB_CHECK_BUILD) WEB_SIMD=ON
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_CHECK_BUILD) -j$(JOBS) \
	  --target canvas_wide_test canvas_test

# Google Benchmark for wasm only for make web-bench (WEB_BENCH=ON).
WEB_BENCH ?= OFF
web-check-configure:
	prefix=$$(./tools/setup-prefix.sh ./tools/web/build-deps.sh) && \
	  tests=$$(NODE_PATH=/usr/share/nodejs ./tools/setup-prefix.sh \
	    ./tools/web/build-test-deps.sh googletest) && \
	  bench=$$(if [ "$(WEB_BENCH)" = ON ]; then NODE_PATH=/usr/share/nodejs \
	    ./tools/setup-prefix.sh ./tools/web/build-test-deps.sh benchmark; fi) && \
	  emcmake cmake -S . -B $(WEB_CHECK_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DKESSARIA_WEB_DEPS="$$prefix" \
	    -DKESSARIA_TESTS=ON -DKESSARIA_BENCH=$(WEB_BENCH) -DKESSARIA_WEB_SIMD=$(WEB_SIMD) \
	    -DGTest_DIR="$$tests/lib/cmake/GTest" $${bench:+-Dbenchmark_DIR="$$bench/lib/cmake/benchmark"}

web-bench: web
	cmake -S . -B $(BUILD) -DKESSARIA_TESTS=ON -DKESSARIA_BENCH=ON
	cmake --build $(BUILD) -j$(JOBS) --target bench_frame
	$(MAKE) web-check-configure WEB_CHECK_BUILD=$(WEB_CHECK_BUILD) WEB_SIMD=ON WEB_BENCH=ON
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_CHECK_BUILD) -j$(JOBS) --target bench_frame
	$(MAKE) web-check-configure WEB_CHECK_BUILD=$(WEB_NOSIMD_BUILD) WEB_SIMD=OFF WEB_BENCH=ON
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_NOSIMD_BUILD) -j$(JOBS) --target bench_frame
	python3 tools/web/frame-figures.py $(BUILD)/bench/bench_frame \
	  $(WEB_CHECK_BUILD)/bench/bench_frame.js $(WEB_NOSIMD_BUILD)/bench/bench_frame.js

# build-web-check: where older clones built the canvas's web tests.
clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-tidy $(WEB_BUILD) $(WEB_CHECK_BUILD) $(WEB_NOSIMD_BUILD) \
	  build-web-check

# Windows, cross-built here and tested under wine (tools/windows/), and the Debian package.
WIN_BUILD ?= build-win
DEB_BUILD ?= build-deb

.PHONY: windows windows-build windows-test deb

windows-build:
	prefix=$$(./tools/setup-prefix.sh ./tools/windows/setup.sh) && \
	cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
	  -DKESSARIA_DEPS_PREFIX="$$prefix" -DCMAKE_BUILD_TYPE=Release -DKESSARIA_BENCH=OFF
	cmake --build $(WIN_BUILD) -j$(JOBS)

windows: windows-build
	cmake --build $(WIN_BUILD) --target packages

windows-test: windows
	./tools/windows/wine-ctest.sh --test-dir $(WIN_BUILD) --output-on-failure -j$(TEST_JOBS)

deb:
	JOBS=$(JOBS) ./tools/deb/make-deb.sh $(DEB_BUILD)
