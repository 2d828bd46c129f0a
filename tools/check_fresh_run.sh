#!/usr/bin/env bash
# What a newcomer meets first: on a fresh clone of the committed tree,
# `make run ARGS=dir` must build dirgauge alone and leave nothing but the
# report on standard output. Checked twice: with GoogleTest and the MinGW-w64
# cross compiler hidden (they must not be needed), and with both visible
# (the suite and the Windows cross build must still not be built). The
# report is compared byte for byte with the one the program writes when run
# directly.
#
#   tools/check_fresh_run.sh
#
# Hiding needs a mount namespace of its own (root, unshare); where there is
# none, that pass is skipped and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/sub/deeper" "$work/empty"
head -c 1000 /dev/zero >"$work/tree/sub/f"
head -c 24 /dev/zero >"$work/tree/sub/deeper/g"
: >"$work/empty-file"
export work

# Mounts an empty directory or file over every path that would let CMake
# find GoogleTest or the cross compiler, then runs make run in the clone.
hide_and_run() {
  for path in /usr/include/gtest /usr/include/gmock /usr/src/googletest /usr/src/gtest \
              /usr/lib/*/cmake/GTest /usr/lib/*/cmake/GMock; do
    if [ -d "$path" ]; then mount --bind "$work/empty" "$path"; fi
  done
  for path in /usr/lib/*/libgtest* /usr/lib/*/libgmock* /usr/bin/x86_64-w64-mingw32-*; do
    if [ -f "$path" ]; then mount --bind "$work/empty-file" "$path"; fi
  done
  cd "$1" && make run ARGS="$work/tree" JOBS="${JOBS:-6}" >"$work/stdout" 2>"$work/stderr"
}
export -f hide_and_run

fail() {
  echo "fresh run ($1): $2"
  echo "--- standard output:"; cat "$work/stdout"
  echo "--- standard error (last lines):"; tail -20 "$work/stderr"
  exit 1
}

check() {
  local pass=$1 clone=$work/clone-$1
  local build=$clone/build/dev
  git clone --quiet . "$clone"
  if [ "$pass" = hidden ]; then
    unshare --mount --propagation private bash -c 'hide_and_run "$0"' "$clone" || fail "$pass" "make run failed"
  else
    (cd "$clone" && make run ARGS="$work/tree" JOBS="${JOBS:-6}" >"$work/stdout" 2>"$work/stderr") ||
      fail "$pass" "make run failed"
  fi
  "$build/dirgauge/dirgauge" "$work/tree" >"$work/expected"
  cmp -s "$work/expected" "$work/stdout" || fail "$pass" "standard output is not the report alone"
  [ ! -e "$build/dirgauge16/dirgauge16" ] || fail "$pass" "make run built dirgauge16 too"
  compgen -G "$build/windows-programs/*.exe" >/dev/null && fail "$pass" "make run ran the Windows cross build"
  if compgen -G "$build/tests/*_test" >/dev/null; then fail "$pass" "make run built the test suite"; fi
  if [ "$pass" = hidden ]; then
    grep -q '^GTest_DIR:PATH=GTest_DIR-NOTFOUND' "$build/CMakeCache.txt" || fail "$pass" "GoogleTest was not hidden"
    if grep -q '^DIRGAUGE_MINGW_CXX:FILEPATH=/' "$build/CMakeCache.txt"; then fail "$pass" "MinGW-w64 was not hidden"; fi
  fi
  rm -rf "$clone"
  echo "fresh run ($pass): make run built dirgauge alone and printed the report alone"
}

if unshare --mount --propagation private true 2>/dev/null; then
  check hidden
else
  echo "fresh run (hidden): skipped: no mount namespace here to hide GoogleTest and MinGW-w64 in"
fi
check visible
