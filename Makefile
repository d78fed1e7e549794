# Wraps CMake: every program lands in build/bin/.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build deps configure test test-tsan run bench fuzz package screenshots clean

all: build

deps:
	@sh scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The windows and the worker thread under ThreadSanitizer: the tests labelled
# "window" (tests/gui), and the target window-tests, which builds what they run.
test-tsan: deps
	@cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVRANE_TSAN=ON >/dev/null
	@cmake --build $(BUILD)-tsan -j $(JOBS) --target window-tests mp4check-test
	@cd $(BUILD)-tsan && ctest --output-on-failure -L 'window|threads'

run: build
	@sh scripts/run.sh $(BUILD)

bench: build
	@sh bench/run.sh $(BUILD)

fuzz: deps
	@cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTOVRANE_FUZZ=ON -DTOVRANE_GUI=OFF >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_split fuzz_verify pmp-make
	@sh fuzz/run.sh $(BUILD)-fuzz $${FUZZ_SECONDS:-300}

package: build
	@cd $(BUILD) && cpack -G DEB

screenshots: build
	@sh scripts/screenshots.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-fuzz $(BUILD)-asan $(BUILD)-tsan
