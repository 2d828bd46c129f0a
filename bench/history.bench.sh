#!/bin/sh
# dirgauge-map on a year of weekly reports, on compressed reports and with
# --metrics (bench/history_bench.py). The figures go to
# bench/results/history.md from the repository's release build; a quick
# run, a run of some trees only (TREES) or another build's is a trial run,
# whose figures stay beside the bench's other trial results.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
map=$(dirname "$(dirname "$DIRGAUGE")")/dirgauge-map/dirgauge-map
release=$(cd "$here/.." && pwd)/build/release/dirgauge/dirgauge
trial=${TMPDIR:-/tmp}/dirgauge-bench/trial-results/history.md
quick=
[ "${QUICK:-}" = 1 ] && quick=--quick
out=$here/results/history.md
if [ -n "$quick" ] || [ -n "${TREES:-}" ] || [ "$(cd "$(dirname "$DIRGAUGE")" && pwd)/dirgauge" != "$release" ]; then
    out=$trial
fi
exec python3 "$here/history_bench.py" --dirgauge "$DIRGAUGE" --map "$map" $quick --out "$out" --note "${BENCH_NOTE:-}"
