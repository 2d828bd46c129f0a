#!/usr/bin/env bash
# Builds both programs and the suite for another CPU (static, with Debian's
# cross compilers) and runs the suite under qemu-user, once with the Linux
# reader and once with the portable POSIX host.
#
#   tools/cross.sh CPU [FLAVOUR...]   CPU: i686 armhf aarch64 s390x
#                                     FLAVOUR: linux portable (default both)
#
# GoogleTest is built from /usr/src/googletest for the target first, since
# the distribution ships it for the host only. Everything goes below
# build/cross-CPU/. JOBS bounds the parallel build and test jobs.
set -euo pipefail

cpu=${1:?usage: tools/cross.sh CPU [FLAVOUR...]}
shift
flavours=("$@")
[ ${#flavours[@]} -gt 0 ] || flavours=(linux portable)
jobs=${JOBS:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/cross-$cpu
toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/linux-cross.cmake" -DDIRGAUGE_CROSS_CPU="$cpu")
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

gtest=$out/googletest-install
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$out/googletest" "${generator[@]}" "${toolchain[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -DCMAKE_INSTALL_PREFIX="$gtest" -DCMAKE_INSTALL_LIBDIR=lib >/dev/null
  cmake --build "$out/googletest" -j "$jobs" >/dev/null
  cmake --install "$out/googletest" >/dev/null
fi

failed=()
for flavour in "${flavours[@]}"; do
  case $flavour in
    linux) portable=OFF ;;
    portable) portable=ON ;;
    *) echo "cross: unknown flavour $flavour (linux or portable)" >&2; exit 2 ;;
  esac
  build=$out/$flavour
  start=$SECONDS
  cmake -S "$root" -B "$build" "${generator[@]}" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDIRGAUGE_WERROR=ON -DDIRGAUGE_PORTABLE_HOST=$portable -DGTest_DIR="$gtest/lib/cmake/GTest" >/dev/null
  cmake --build "$build" -j "$jobs"
  built=$SECONDS
  outcome=passed
  ctest --test-dir "$build" -j "$jobs" --output-on-failure || { outcome=FAILED; failed+=("$flavour"); }
  echo "cross $cpu $flavour: built in $((built - start)) s, tested in $((SECONDS - built)) s, $outcome"
done
[ ${#failed[@]} -eq 0 ] || { echo "cross $cpu: the suite failed with ${failed[*]}" >&2; exit 1; }
