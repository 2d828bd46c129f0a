#!/usr/bin/env bash
# Static analysis of the sources: clang-tidy with a small set of checks that
# find real faults, and cppcheck. Any finding fails the run. cppcheck's
# passedByValue is off: the six-byte real is meant to travel by value.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/dev
[ -f "$build/compile_commands.json" ] || cmake --preset dev >/dev/null
for tool in clang-tidy cppcheck; do
  if ! command -v "$tool" >/dev/null; then
    echo "analysis: skipped: $tool not found (.ci/run installs it)"
    exit 0
  fi
done
mapfile -t sources < <(git ls-files '*.cpp' | grep -v '^tests/' | grep -v '^bench/')

checks='-*,bugprone-*,-bugprone-easily-swappable-parameters,-bugprone-narrowing-conversions,cert-err33-c,clang-analyzer-*,-clang-analyzer-security.insecureAPI.*,performance-*,misc-redundant-expression,misc-unused-using-decls'
echo "clang-tidy: ${#sources[@]} files"
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet --warnings-as-errors='*' --checks="$checks" 2>/dev/null

echo "cppcheck"
cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ --inline-suppr \
  --enable=warning,performance,portability --suppress=missingIncludeSystem \
  --suppress=passedByValue \
  -I . "${sources[@]}"
echo "analysis: no findings"
