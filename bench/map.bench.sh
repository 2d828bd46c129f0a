#!/bin/sh
# dirgauge-map on the report of a million directories: conversion speed,
# the page's size and the time to its first picture in headless Chromium
# (dirgauge-map/bench/map_bench.py). A quick run takes a tenth of the tree
# and writes its figures beside the bench's other trial results.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
map=$(dirname "$(dirname "$DIRGAUGE")")/dirgauge-map/dirgauge-map
say() {
    echo "map bench: synthetic reports of $1 directories, written by map_bench.py in ${TMPDIR:-/tmp} and removed after; figures into $2" >&2
}
# A run of some trees only (TREES) leaves the tracked figures alone.
if [ -n "${TREES:-}" ] && [ "${QUICK:-}" != 1 ]; then
    out=${TMPDIR:-/tmp}/dirgauge-bench/trial-results/map.md
    mkdir -p "$(dirname "$out")"
    echo "map bench: TREES is set, so the figures go to $out, not bench/results/map.md" >&2
    say 1,000,000 "$out"
    exec python3 "$here/../dirgauge-map/bench/map_bench.py" --map "$map" --out "$out"
fi
if [ "${QUICK:-}" = 1 ]; then
    out=${TMPDIR:-/tmp}/dirgauge-bench/trial-results/map.md
    mkdir -p "$(dirname "$out")"
    say 100,000 "$out"
    exec python3 "$here/../dirgauge-map/bench/map_bench.py" --map "$map" --directories 100000 --runs 1 --out "$out"
fi
say 1,000,000 "$here/results/map.md"
exec python3 "$here/../dirgauge-map/bench/map_bench.py" --map "$map" --out "$here/results/map.md"
