# The two commands of the README, and the other jobs around them.
#   make run     build tapemill and convert the bundled example recording
#   make check   install what the tests need, build, run every test
.PHONY: run build check deps sanitize bench fuzz install windows check-windows linux-arm64 \
        check-linux-arm64 package check-package web check-web clean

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

# Its unit tests and its end-to-end tests under Wine (which the Windows
# configuration finds), with one wineserver for the whole run, started and
# ended by the tests themselves; the Linux build is there to compare bytes with.
check-windows: build
	tools/install-test-deps $(WINDOWS_DEPS)
	cmake --preset windows -DTAPEMILL_LINUX_PROGRAM=$(CURDIR)/build/release/tapemill
	cmake --build --preset windows
	ctest --preset windows

# Linux on 64-bit ARM, cross-built and statically linked: build/linux-arm64/tapemill.
ARM64_DEPS = g++-aarch64-linux-gnu qemu-user googletest
linux-arm64:
	tools/install-test-deps $(ARM64_DEPS)
	cmake --preset linux-arm64
	cmake --build --preset linux-arm64 --target tapemill

# Its unit tests and the end-to-end tests that need no terminal, under
# qemu-aarch64; the amd64 build is there to compare bytes with.
check-linux-arm64: build
	tools/install-test-deps $(ARM64_DEPS)
	cmake --preset linux-arm64 -DTAPEMILL_LINUX_PROGRAM=$(CURDIR)/build/release/tapemill
	cmake --build --preset linux-arm64
	ctest --preset linux-arm64

# build/package: the Debian packages for amd64 and arm64, a tarball of a
# statically linked program for each, and the zip of the Windows program.
package: build windows linux-arm64
	tools/install-test-deps dpkg-dev $(ARM64_DEPS)
	cmake --preset linux-x86_64
	cmake --build --preset linux-x86_64 --target tarball
	cmake --build --preset linux-arm64 --target tarball
	cmake --preset debian-arm64
	cmake --build --preset debian-arm64
	cd build/release && cpack
	cd build/debian-arm64 && cpack
	cd build/windows && cpack

# What `make package` wrote, checked without installing it.
check-package: package
	tools/install-test-deps lintian
	/usr/bin/python3 tests/packaging/check_packages.py build/package

clean:
	rm -rf build

# The web page: build/web/tapemill.html, one file that works opened from disk.
# npm is Debian's, unless the installed Node brings its own.
WEB_DEPS = emscripten node-acorn nodejs
web:
	tools/install-test-deps $(WEB_DEPS)
	command -v npm >/dev/null || tools/install-test-deps npm
	cd web && npm ci --no-audit --no-fund
	cmake --preset web
	cmake --build --preset web

# The unit tests built for the page's platform and run under Node, then the
# page itself in headless Chromium, compared with the Linux build.
check-web: web build
	tools/install-test-deps $(WEB_DEPS) chromium
	cmake --workflow --preset web-tests
	node --test tests/web/page_test.js
