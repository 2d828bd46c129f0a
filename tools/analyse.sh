#!/usr/bin/env bash
# Static analysis of the sources: the house style (clang-format with the root
# .clang-format), clang-tidy with a small set of checks that find real
# faults, and cppcheck. Any finding fails the run. cppcheck's
# passedByValue is off: the six-byte real is meant to travel by value.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/dev
[ -f "$build/compile_commands.json" ] || cmake --preset dev >/dev/null
# Every C++ file in the house style; the C programs of bench/ keep their own.
if command -v clang-format >/dev/null; then
  echo "clang-format: $(git ls-files '*.cpp' '*.h' | wc -l) files"
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
else
  echo "clang-format: skipped: not found (.ci/run installs it)"
fi

for tool in clang-tidy cppcheck; do
  if ! command -v "$tool" >/dev/null; then
    echo "analysis: skipped: $tool not found (.ci/run installs it)"
    exit 0
  fi
done
mapfile -t sources < <(git ls-files '*.cpp' | grep -v -e '^tests/' -e '/tests/' | grep -v '^bench/' | grep -v '^platform/windows/')
mapfile -t windows_sources < <(git ls-files 'platform/windows/*.cpp')

checks='-*,bugprone-*,-bugprone-easily-swappable-parameters,-bugprone-narrowing-conversions,cert-err33-c,clang-analyzer-*,-clang-analyzer-security.insecureAPI.*,performance-*,misc-redundant-expression,misc-unused-using-decls'
echo "clang-tidy: ${#sources[@]} files"
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet --warnings-as-errors='*' --checks="$checks" 2>/dev/null

# The Windows host flavours, as the cross build compiles them: its compile
# commands, for the MinGW-w64 target, with the cross compiler's C++ headers.
windows_build=$build/windows-programs
if [ -f "$windows_build/compile_commands.json" ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  cxx_headers=()
  while read -r dir; do
    case $dir in */c++*) cxx_headers+=("--extra-arg=-isystem$dir") ;; esac
  done < <(x86_64-w64-mingw32-g++-posix -xc++ -E -v - </dev/null 2>&1 | sed -n '/search starts here:/,/End of search list/p')
  echo "clang-tidy: ${#windows_sources[@]} Windows files"
  printf '%s\n' "${windows_sources[@]}" |
    xargs -P "$(nproc)" -n 1 clang-tidy -p "$windows_build" --quiet --warnings-as-errors='*' --checks="$checks" \
      --extra-arg=--target=x86_64-w64-mingw32 "${cxx_headers[@]}" 2>/dev/null
else
  echo "clang-tidy: skipped the Windows files: no cross build in $windows_build (MinGW-w64 missing?)"
fi

echo "cppcheck"
cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ --inline-suppr \
  --enable=warning,performance,portability --suppress=missingIncludeSystem \
  --suppress=passedByValue \
  -I . "${sources[@]}"
cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ --inline-suppr --platform=win64 --library=windows \
  --enable=warning,performance,portability --suppress=missingIncludeSystem \
  -I . "${windows_sources[@]}"
echo "analysis: no findings"
