# The two commands of the README, and the other jobs around them.
#   make run     build tapemill and convert the bundled example recording
#   make check   install what the tests need, build, run every test
.PHONY: run build check deps sanitize bench fuzz install clean

run: build
	./build/release/tapemill examples/SONG build/SONG

build:
	cmake --preset release
	cmake --build --preset release

# PRESET=ci makes warnings errors, as CI does.
PRESET ?= dev
check: deps
	cmake --workflow --preset $(PRESET)

deps:
	tools/install-test-deps

sanitize: deps
	cmake --workflow --preset sanitize

bench: build
	tools/install-test-deps time
	/usr/bin/python3 bench/bench.py build/release/tapemill

FUZZ_SECONDS ?= 60
fuzz:
	tools/install-test-deps clang libclang-rt-14-dev
	cmake --preset fuzz
	cmake --build --preset fuzz
	mkdir -p build/fuzz/corpus
	build/fuzz/fuzz/tapemill_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 build/fuzz/corpus fuzz/seeds

install: build
	cmake --install build/release

clean:
	rm -rf build
