#!/bin/sh
# dirgauge-map on large reports: conversion speed, the page's size, and in
# each browser engine present the time to the first picture of a million
# directories (map and growth view) and of a directory of 300,000
# subdirectories, and a revisit of that one (dirgauge-map/bench/map_bench.py).
# A quick run takes a tenth of the sizes and writes its figures beside the
# bench's other trial results.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
map=$(dirname "$(dirname "$DIRGAUGE")")/dirgauge-map/dirgauge-map
say() {
    echo "map bench: synthetic reports of $1 directories and of a directory of $2 subdirectories, written by" \
        "map_bench.py in ${TMPDIR:-/tmp} and removed after; figures into $3" >&2
}
# A run of some trees only (TREES) leaves the tracked figures alone.
if [ -n "${TREES:-}" ] && [ "${QUICK:-}" != 1 ]; then
    out=${TMPDIR:-/tmp}/dirgauge-bench/trial-results/map.md
    mkdir -p "$(dirname "$out")"
    echo "map bench: TREES is set, so the figures go to $out, not bench/results/map.md" >&2
    say 1,000,000 300,000 "$out"
    exec python3 "$here/../dirgauge-map/bench/map_bench.py" --map "$map" --out "$out"
fi
if [ "${QUICK:-}" = 1 ]; then
    out=${TMPDIR:-/tmp}/dirgauge-bench/trial-results/map.md
    mkdir -p "$(dirname "$out")"
    say 100,000 30,000 "$out"
    exec python3 "$here/../dirgauge-map/bench/map_bench.py" --map "$map" --directories 100000 --wide 30000 --runs 1 \
        --out "$out"
fi
say 1,000,000 300,000 "$here/results/map.md"
exec python3 "$here/../dirgauge-map/bench/map_bench.py" --map "$map" --out "$here/results/map.md"
