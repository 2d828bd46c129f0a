# The two commands of the README, and the few around them. CMake does the
# building; this file only picks presets.
JOBS ?= $(shell nproc)
ARGS ?=
PREFIX ?= /usr/local
PRESET ?= dev

.PHONY: all build run test test-portable test-sanitize test-tsan analyse bench install windows package clean

all: build

build:
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@./build/$(PRESET)/dirgauge/dirgauge $(ARGS)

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

# The suite on other CPUs: each built statically with Debian's cross
# compiler, both host flavours, run under qemu-user, in build/cross-<cpu>/.
# One or a few: make cross CPUS="s390x i686".
CPUS ?= i686 armhf aarch64 s390x
.PHONY: cross
cross:
	@for cpu in $(CPUS); do JOBS=$(JOBS) ./tools/cross.sh $$cpu || exit 1; done

clean:
	rm -rf build
