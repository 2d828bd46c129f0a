#!/usr/bin/env bash
# Builds the fuzz harnesses with clang's libFuzzer (and AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, starting
# from the seeds in fuzz/corpus/<name>/. Fails when a harness finds an input
# on which the programs and the models part, or that crashes; the input is
# left in the output folder, to be added to fuzz/corpus/<name>/ as a
# regression seed once the fault is mended.
#
#   fuzz/run.sh [output-folder]     (default: build/fuzz)
#
# FUZZ_SECONDS (default 10) bounds each harness; FUZZ_CXX picks the compiler
# (default clang++). Without clang or its fuzzer runtime the run is skipped:
# it says why and ends with status 77, which ctest shows as a skipped test.
set -euo pipefail

readonly skipped=77

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${1:-$root/build/fuzz}
seconds=${FUZZ_SECONDS:-10}
cxx=${FUZZ_CXX:-clang++}
harnesses=(real48 share32 short_names)

# What each harness links besides itself.
sources_of() {
  case $1 in
    real48) echo "$root/dirgauge16/real48.cpp" ;;
    share32) echo "$root/dirgauge/share32.cpp" ;;
    short_names) echo "$root/platform/short_names.cpp" ;;
  esac
}

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: skipped: $cxx not found (install clang to run the fuzz harnesses)"
  exit $skipped
fi
mkdir -p "$out"
# Two test runs at once (two build presets) must not build over each other.
if command -v flock >/dev/null 2>&1; then
  exec 9>"$out/.lock"
  flock 9
fi

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
  -Wall -Wextra -Werror -I"$root")
probe="$out/probe.cpp"
printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
  'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' >"$probe"
if ! "$cxx" "${flags[@]}" -o "$out/probe" "$probe" >/dev/null 2>&1; then
  echo "fuzz: skipped: $cxx cannot build with -fsanitize=fuzzer (install clang's fuzzer runtime)"
  exit $skipped
fi

for name in "${harnesses[@]}"; do
  binary="$out/${name}_fuzz"
  read -r -a sources <<<"$(sources_of "$name")"
  inputs=("$here/${name}_fuzz.cpp" "$root/tests/support/models.h" "$here/fuzz_input.h" "${sources[@]}"
    "$(dirname "${sources[0]}")"/*.h)
  stale=no
  if [ ! -x "$binary" ]; then
    stale=yes
  else
    for input in "${inputs[@]}"; do
      if [ "$input" -nt "$binary" ]; then stale=yes; fi
    done
  fi
  if [ $stale = yes ]; then
    echo "fuzz: building $name"
    "$cxx" "${flags[@]}" -o "$binary" "$here/${name}_fuzz.cpp" "${sources[@]}"
  fi
done

# The harnesses run side by side; new inputs they find go to a corpus of
# their own in the output folder, the committed seeds stay as they are.
pids=()
for name in "${harnesses[@]}"; do
  mkdir -p "$out/corpus/$name"
  rm -f "$out/$name"-crash-* "$out/$name"-leak-* "$out/$name"-timeout-* "$out/$name"-oom-*
  "$out/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/$name-" "$out/corpus/$name" "$here/corpus/$name" >"$out/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!harnesses[@]}"; do
  name=${harnesses[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$name.log")
    echo "fuzz: $name: ${runs:-?} inputs in ${seconds}s, no fault"
  else
    failed=1
    echo "fuzz: $name: FAULT (log: $out/$name.log)"
    grep -E 'got |model fault|ERROR|runtime error' "$out/$name.log" | head -5 | sed 's/^/  /'
    for artifact in "$out/$name"-*-*; do
      [ -e "$artifact" ] && echo "  input: $artifact (add it to fuzz/corpus/$name/ once mended)"
    done
  fi
done
exit $failed
