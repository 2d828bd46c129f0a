# The two commands of the README, and the few around them. CMake does the
# building; this file only picks presets.
JOBS ?= $(shell nproc)
ARGS ?=
PREFIX ?= /usr/local
PRESET ?= dev

.PHONY: all build run map test test-portable test-sanitize test-tsan analyse bench install windows package clean

all: build

build:
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@./build/$(PRESET)/dirgauge/dirgauge $(ARGS)

# dirgauge-map on a saved report: make map ARGS="report.txt -o map.html".
# Builds only that program, and shows the build's output only if it fails.
map:
	@cmake --preset $(PRESET) >/dev/null
	@mkdir -p build && cmake --build --preset $(PRESET) -j $(JOBS) --target dirgauge-map >build/map-build.log 2>&1 \
	  || { cat build/map-build.log; exit 1; }
	@./build/$(PRESET)/dirgauge-map/dirgauge-map $(ARGS)

# The whole suite, then once more with the portable POSIX host, then under
# the sanitizers, then under ThreadSanitizer (where the compiler has it),
# then the analysers.
test: build
	ctest --preset $(PRESET) -j $(JOBS)
	@$(MAKE) --no-print-directory test-portable
	@$(MAKE) --no-print-directory test-sanitize
	@$(MAKE) --no-print-directory test-tsan
	@$(MAKE) --no-print-directory analyse

test-portable:
	@cmake --preset portable >/dev/null
	@cmake --build --preset portable -j $(JOBS)
	ctest --preset portable -j $(JOBS)

test-sanitize:
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

test-tsan:
	@if echo 'int main(){}' | $(CXX) -x c++ -fsanitize=thread -o /dev/null - 2>/dev/null; then \
	  cmake --preset tsan >/dev/null && cmake --build --preset tsan -j $(JOBS) && ctest --preset tsan -j $(JOBS); \
	else echo "test-tsan: skipped: $(CXX) cannot build with -fsanitize=thread"; fi

analyse:
	@./tools/analyse.sh

bench:
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@DIRGAUGE=$(CURDIR)/build/release/dirgauge/dirgauge ./bench/run.sh

install:
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	cmake --install build/release --prefix $(PREFIX)

# Both programs as Windows .exe files (MinGW-w64 cross build), into
# build/windows/.
windows:
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)

# The Debian package and the zip of the Windows programs, into build/packages/.
package: windows
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	cd build/release && cpack -G DEB -B $(CURDIR)/build/packages
	cd build/windows && cpack -G ZIP -B $(CURDIR)/build/packages

clean:
	rm -rf build
