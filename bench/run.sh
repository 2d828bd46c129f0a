#!/bin/sh
# Entry point of `make bench`: makes sure the peer tools are installed, then
# hands over to bench.py, which does the measuring and the report.
#
#   DIRGAUGE=build/release/dirgauge/dirgauge bench/run.sh
#   COLD=1 MILLION=1 RUNS=20 bench/run.sh
#   QUICK=1 bench/run.sh            # small trees, few runs: a check of the bench
#
# After bench.py, every further bench script runs in turn: BENCH_SCRIPTS
# (paths separated by spaces) when set, else every bench/*.bench.sh. Each
# gets the same environment (DIRGAUGE, QUICK, TMPDIR, ...); one that fails
# is named and makes the whole run fail, after the others have run.
#
# See bench/README.md for what the figures mean.
set -eu

here=$(cd "$(dirname "$0")" && pwd)

# Installs are guarded so that a machine that already has everything pays
# nothing, and apt-get update only runs when something is really missing.
missing=""
command -v python3 >/dev/null 2>&1 || missing="$missing python3"
command -v cc >/dev/null 2>&1 || missing="$missing gcc"
command -v hyperfine >/dev/null 2>&1 || missing="$missing hyperfine"
command -v gdu >/dev/null 2>&1 || missing="$missing gdu"
command -v ncdu >/dev/null 2>&1 || missing="$missing ncdu"
command -v strace >/dev/null 2>&1 || missing="$missing strace"
[ -x /usr/bin/time ] || missing="$missing time"

if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "bench: missing tools:$missing" >&2
        echo "bench: install them with: sudo apt-get install$missing" >&2
        exit 1
    fi
    echo "bench: installing$missing" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

python3 "$here/bench.py" "$@"

failed=""
run_extra() {
    for script in "$@"; do
        [ -f "$script" ] || continue
        echo "bench: running $script" >&2
        sh "$script" || failed="$failed $script"
    done
}
if [ -n "${BENCH_SCRIPTS+set}" ]; then
    # shellcheck disable=SC2086 # a list of paths separated by spaces
    run_extra $BENCH_SCRIPTS
else
    run_extra "$here"/*.bench.sh
fi
if [ -n "$failed" ]; then
    echo "bench: failed:$failed" >&2
    exit 1
fi
