#!/usr/bin/env bash
# The Wine prefix of the Windows tests, kept in the build tree.
#
#   wine_prefix.sh start WINE WINESERVER PREFIX KEEPER
#       makes the prefix on first use (wineboot: slow, once per build tree),
#       then starts a Wine server and the keeper program, which keeps Wine's
#       service processes running while the tests do
#   wine_prefix.sh stop WINE WINESERVER PREFIX
#       ends that server and every process of the prefix
#
# Nothing started here may hold the output of the test that starts it, or
# the test never ends: every one gets /dev/null.
set -euo pipefail
action=$1 wine=$2 wineserver=$3
export WINEPREFIX=$4 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $action in
  start)
    keeper=$5
    mkdir -p "$WINEPREFIX"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "making the Wine prefix $WINEPREFIX (once)"
      "$wine" wineboot -i </dev/null >"$WINEPREFIX.log" 2>&1
    fi
    "$wineserver" -p60 </dev/null >/dev/null 2>&1 || true
    setsid "$wine" "$keeper" </dev/null >/dev/null 2>&1 &
    ;;
  stop)
    if [ -d "$WINEPREFIX" ]; then "$wineserver" -k </dev/null >/dev/null 2>&1 || true; fi
    ;;
esac
