# The two commands of the README, and the few around them. CMake does the
# building; this file only picks presets.
JOBS ?= $(shell nproc)
ARGS ?=
PREFIX ?= /usr/local
PRESET ?= dev

.PHONY: all build run map test test-portable test-sanitize test-tsan analyse bench install windows package clean
.PHONY: help uninstall

all: build

## build everything of PRESET into build/<preset>
build:
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)

# Only the program it runs, with the build's messages on standard error, so
# that `make run ARGS=dir > report.txt` holds the report and nothing else.
## build dirgauge alone, report ARGS (default: the working dir)
run:
	@cmake --preset $(PRESET) >/dev/null
	@GNUMAKEFLAGS=--no-print-directory cmake --build --preset $(PRESET) -j $(JOBS) --target dirgauge >&2
	@./build/$(PRESET)/dirgauge/dirgauge $(ARGS)

# dirgauge-map on a saved report: make map ARGS="report.txt -o map.html".
# Like run: only that program, the build's messages on standard error.
## build dirgauge-map alone, run it on ARGS (a saved report and its options)
map:
	@cmake --preset $(PRESET) >/dev/null
	@GNUMAKEFLAGS=--no-print-directory cmake --build --preset $(PRESET) -j $(JOBS) --target dirgauge-map >&2
	@./build/$(PRESET)/dirgauge-map/dirgauge-map $(ARGS)

# The whole suite, then once more with the portable POSIX host, then under
# the sanitizers, then under ThreadSanitizer (where the compiler has it),
# then the analysers.
## build everything, run the whole suite (cost: README)
test: build
	ctest --preset $(PRESET) -j $(JOBS)
	@$(MAKE) --no-print-directory test-portable
	@$(MAKE) --no-print-directory test-sanitize
	@$(MAKE) --no-print-directory test-tsan
	@$(MAKE) --no-print-directory analyse

## the suite with the portable POSIX host
test-portable:
	@cmake --preset portable >/dev/null
	@cmake --build --preset portable -j $(JOBS)
	ctest --preset portable -j $(JOBS)

## the suite under AddressSanitizer and UBSan
test-sanitize:
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

## the suite under ThreadSanitizer
test-tsan:
	@if echo 'int main(){}' | $(CXX) -x c++ -fsanitize=thread -o /dev/null - 2>/dev/null; then \
	  cmake --preset tsan >/dev/null && cmake --build --preset tsan -j $(JOBS) && ctest --preset tsan -j $(JOBS); \
	else echo "test-tsan: skipped: $(CXX) cannot build with -fsanitize=thread"; fi

## the house style (clang-format), clang-tidy and cppcheck
analyse:
	@./tools/analyse.sh

## speed and memory against du, gdu, ncdu and the floor
bench:
	@cmake --preset release >/dev/null
	@GNUMAKEFLAGS=--no-print-directory cmake --build --preset release -j $(JOBS)
	@DIRGAUGE=$(CURDIR)/build/release/dirgauge/dirgauge ./bench/run.sh

## install the programs, the snapshot job and the man pages under PREFIX
install:
	@cmake --preset release >/dev/null
	@GNUMAKEFLAGS=--no-print-directory cmake --build --preset release -j $(JOBS)
	@./tools/install.sh install build/release $(PREFIX)

# It removes the files and the folders that `make install` made, and may
# run again: with nothing left to remove it says so.
## remove what `make install` installed
uninstall:
	@./tools/install.sh uninstall build/release

# The three programs as Windows .exe files (MinGW-w64 cross build), into
# build/windows/.
## the Windows .exe files, into build/windows/
windows:
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)

# The Debian package, and the zip of the Windows programs where the MinGW-w64
# cross compiler is installed, into build/packages/.
## the .deb, and the Windows zip where mingw-w64 is
package:
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)
	cd build/release && cpack -G DEB -B $(CURDIR)/build/packages
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then \
	  $(MAKE) --no-print-directory windows && cd build/windows && cpack -G ZIP -B $(CURDIR)/build/packages; \
	else echo "package: the Windows zip skipped: the MinGW-w64 cross compiler (Debian package mingw-w64) is missing"; fi

# The suite on other CPUs: each built statically with Debian's cross
# compiler, both host flavours, run under qemu-user, in build/cross-<cpu>/.
# One or a few: make cross CPUS="s390x i686".
CPUS ?= i686 armhf aarch64 s390x
.PHONY: cross
## the suite on other CPUs under qemu-user (CPUS="s390x i686")
cross:
	@for cpu in $(CPUS); do JOBS=$(JOBS) ./tools/cross.sh $$cpu || exit 1; done

## remove every build
clean:
	rm -rf build

## this list: a target a line
help:
	@awk '/^## / { text = substr($$0, 4); next } \
	      text != "" && /^[a-z][a-z0-9-]*:/ { sub(/:.*/, ""); printf "make %-14s %s\n", $$0, text } \
	      { text = "" }' $(firstword $(MAKEFILE_LIST))
	@echo "variables: ARGS (run), PRESET (dev), JOBS (nproc), PREFIX (/usr/local)"
