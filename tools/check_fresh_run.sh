#!/usr/bin/env bash
# What a newcomer meets first: on a fresh clone of the committed tree, with
# GoogleTest and the MinGW-w64 cross compiler hidden, `make run ARGS=dir`
# must build dirgauge alone and leave nothing but the report on standard
# output. The report is compared byte for byte with the one the program
# writes when run directly.
#
#   tools/check_fresh_run.sh
#
# Hiding needs a mount namespace of its own (root, unshare); where there is
# none, the check runs with both visible and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet . "$work/clone"
mkdir -p "$work/tree/sub/deeper"
head -c 1000 /dev/zero >"$work/tree/sub/f"
head -c 24 /dev/zero >"$work/tree/sub/deeper/g"

# Runs in the clone; an empty directory or file is mounted over every
# path that would let CMake find GoogleTest or the cross compiler.
run_in_clone() {
  cd "$work/clone"
  mkdir "$work/empty"
  : >"$work/empty-file"
  for path in /usr/include/gtest /usr/include/gmock /usr/src/googletest /usr/src/gtest \
              /usr/lib/*/cmake/GTest /usr/lib/*/cmake/GMock; do
    [ -d "$path" ] && mount --bind "$work/empty" "$path"
  done
  for path in /usr/lib/*/libgtest* /usr/lib/*/libgmock* /usr/bin/x86_64-w64-mingw32-*; do
    [ -f "$path" ] && mount --bind "$work/empty-file" "$path"
  done
  make run ARGS="$work/tree" JOBS="${JOBS:-6}" >"$work/stdout" 2>"$work/stderr"
}
export -f run_in_clone
export work

if unshare --mount --propagation private true 2>/dev/null; then
  hidden=yes
  unshare --mount --propagation private bash -c run_in_clone
else
  hidden=no
  echo "fresh run: no mount namespace here: GoogleTest and MinGW-w64 stay visible"
  (run_in_clone)
fi

build=$work/clone/build/dev
fail() {
  echo "fresh run: $1"
  echo "--- standard output:"; cat "$work/stdout"
  echo "--- standard error (last lines):"; tail -20 "$work/stderr"
  exit 1
}
"$build/dirgauge/dirgauge" "$work/tree" >"$work/expected"
cmp -s "$work/expected" "$work/stdout" || fail "standard output is not the report alone"
[ ! -e "$build/dirgauge16/dirgauge16" ] || fail "make run built dirgauge16 too"
[ ! -e "$build/windows-programs" ] || fail "make run started the Windows cross build"
if compgen -G "$build/tests/*_test" >/dev/null; then fail "make run built the test suite"; fi
if [ $hidden = yes ]; then
  grep -q '^GTest_DIR:PATH=GTest_DIR-NOTFOUND' "$build/CMakeCache.txt" || fail "GoogleTest was not hidden"
  grep -q '^DIRGAUGE_MINGW_CXX:FILEPATH=DIRGAUGE_MINGW_CXX-NOTFOUND' "$build/CMakeCache.txt" ||
    fail "MinGW-w64 was not hidden"
fi
echo "fresh run: make run printed the report alone and built dirgauge alone (GoogleTest and MinGW-w64 hidden: $hidden)"
