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
