# Set-up, build, run and test in one step each: make run, make test, make asan.
JOBS ?= 2
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: run test asan deps build build-asan clean

run: build
	./$(BUILD)/kessaria

test: build
	ctest --test-dir $(BUILD) --output-on-failure

asan: build-asan
	ctest --test-dir $(ASAN_BUILD) --output-on-failure

deps:
	./tools/setup-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKESSARIA_SANITIZE=ON -DKESSARIA_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j$(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# Windows, cross-built here and tested under wine (tools/windows/), and the Debian package.
WIN_BUILD ?= build-win
DEB_BUILD ?= build-deb

.PHONY: windows windows-build windows-test deb

windows-build:
	prefix=$$(./tools/windows/setup.sh) && \
	cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
	  -DKESSARIA_DEPS_PREFIX="$$prefix" -DCMAKE_BUILD_TYPE=Release -DKESSARIA_BENCH=OFF
	cmake --build $(WIN_BUILD) -j$(JOBS)

windows: windows-build
	cmake --build $(WIN_BUILD) --target packages

windows-test: windows
	./tools/windows/wine-ctest.sh --test-dir $(WIN_BUILD) --output-on-failure

deb:
	JOBS=$(JOBS) ./tools/deb/make-deb.sh $(DEB_BUILD)
