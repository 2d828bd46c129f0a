#!/usr/bin/env bash
# The project, with its Windows tests, configures for Ninja as it does for
# make, and Ninja can read the build it was given: commands written for
# make alone (a `$(MAKE)`) are rejected by Ninja's parser.
#
#   check_ninja_tree.sh CMAKE NINJA SOURCE-DIR SCRATCH-DIR
set -euo pipefail
cmake=$1 ninja=$2 source=$3 scratch=$4
rm -rf "$scratch"
trap 'rm -rf "$scratch"' EXIT
"$cmake" -G Ninja -DCMAKE_MAKE_PROGRAM="$ninja" -S "$source" -B "$scratch" >"$scratch.log" 2>&1 ||
  { cat "$scratch.log"; exit 1; }
"$ninja" -C "$scratch" -n >"$scratch.log" 2>&1 || { tail -5 "$scratch.log"; exit 1; }
rm -f "$scratch.log"
echo "a Ninja build tree reads"
