# The two commands of the README, and the other jobs around them.
#   make run     build tapemill and convert the bundled example recording
#   make check   install what the tests need, build, run every test
.PHONY: run build check deps sanitize bench fuzz install windows check-windows package clean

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
	/usr/bin/python3 bench/bench.py build/release/tapemill $(BENCH_ARGS)

FUZZ_SECONDS ?= 60
fuzz:
	tools/install-test-deps clang libclang-rt-14-dev
	cmake --preset fuzz
	cmake --build --preset fuzz
	mkdir -p build/fuzz/corpus
	build/fuzz/fuzz/tapemill_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 build/fuzz/corpus fuzz/seeds

install: build
	cmake --install build/release

# The Windows program, cross-built with mingw-w64: build/windows/tapemill.exe.
WINDOWS_DEPS = g++-mingw-w64-x86-64-posix wine64 googletest
windows:
	tools/install-test-deps $(WINDOWS_DEPS)
	cmake --preset windows
	cmake --build --preset windows --target tapemill

# Its unit tests and its end-to-end tests under Wine, with one wineserver
# for the whole run; the Linux build is there to compare bytes with.
WINE = /usr/lib/wine/wine64
export WINEPREFIX ?= $(CURDIR)/build/windows/wine-prefix
export WINEDEBUG ?= -all
export WINEDLLOVERRIDES ?= mscoree,mshtml=  # a new prefix offers no .NET or HTML engine
check-windows: build
	tools/install-test-deps $(WINDOWS_DEPS)
	cmake --preset windows -DTAPEMILL_LINUX_PROGRAM=$(CURDIR)/build/release/tapemill
	cmake --build --preset windows
	mkdir -p $(WINEPREFIX)
	/usr/lib/wine/wineserver64 -p </dev/null >/dev/null 2>&1
	$(WINE) cmd /c exit </dev/null >/dev/null 2>&1
	status=0; ctest --preset windows || status=$$?; /usr/lib/wine/wineserver64 -k; exit $$status

# build/package: the Debian package and the zip of the Windows program.
package: build windows
	tools/install-test-deps dpkg-dev
	cd build/release && cpack
	cd build/windows && cpack

clean:
	rm -rf build
