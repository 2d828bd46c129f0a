#!/usr/bin/env bash
# The Wine prefix of the Windows tests, kept in the build tree.
#
#   wine_prefix.sh start WINE WINESERVER PREFIX KEEPER
#       makes the prefix on first use (wineboot: slow, once per build tree),
#       then starts a Wine server and the keeper program, which keeps Wine's
#       service processes running while the tests do, and returns once the
#       keeper runs: Wine's own start-up is over before any test begins
#   wine_prefix.sh stop WINE WINESERVER PREFIX
#       ends that server and every process of the prefix, and waits for it
#
# Nothing started here may hold the output of the test that starts it, or
# the test never ends: every one gets /dev/null, and the keeper reports on
# a FIFO of its own. Wine keeps its server's socket in a folder of TMPDIR,
# which is the prefix's own (PREFIX.tmp) for every Wine the tests start,
# so that nothing of Wine's is left in the suite's TMPDIR.
set -euo pipefail
action=$1 wine=$2 wineserver=$3
export WINEPREFIX=$4 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TMPDIR=$4.tmp
mkdir -p "$TMPDIR"
case $action in
  start)
    keeper=$5
    mkdir -p "$WINEPREFIX"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "making the Wine prefix $WINEPREFIX (once)"
      "$wine" wineboot -i </dev/null >"$WINEPREFIX.log" 2>&1
    fi
    "$wineserver" -p60 </dev/null >/dev/null 2>&1 || true
    # The keeper writes a line once it runs. One that ends first (Wine failed
    # to start it) is started again; the wait for its line only guards
    # against a Wine that hangs.
    ready=$WINEPREFIX.ready
    for attempt in 1 2 3; do
      rm -f "$ready"
      mkfifo "$ready"
      setsid "$wine" "$keeper" </dev/null >"$ready" 2>/dev/null &
      line=
      read -r -t 300 line <"$ready" || true
      rm -f "$ready"
      if [ "${line%$'\r'}" = ready ]; then exit 0; fi
      echo "Wine did not start the keeper (attempt $attempt)"
      kill $! 2>/dev/null || true
    done
    exit 1
    ;;
  stop)
    if [ -d "$WINEPREFIX" ]; then
      "$wineserver" -k </dev/null >/dev/null 2>&1 || true
      "$wineserver" -w </dev/null >/dev/null 2>&1 || true
    fi
    ;;
esac
