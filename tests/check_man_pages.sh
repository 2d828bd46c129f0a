#!/usr/bin/env bash
# Renders every man page of a folder as man shows it in an 80-column
# terminal and fails on any warning man or groff gives (a table wider than
# the line, an unknown request, a line that cannot be broken), and on a SEE
# ALSO that leaves out another page of the folder. Without man or groff the
# check is skipped: status 77.
#
#   tests/check_man_pages.sh man-folder
set -euo pipefail

readonly skipped=77
folder=$1

for tool in man groff; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing (Debian packages man-db and groff-base)"
    exit $skipped
  fi
done

failed=0
for page in "$folder"/*.1; do
  # --warnings turns on groff's warnings, as lintian checks them.
  warnings=$(MANWIDTH=80 MAN_KEEP_FORMATTING= LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null) || {
    echo "$page: man failed"
    failed=1
  }
  if [ -n "$warnings" ]; then
    echo "$page: warnings at 80 columns:"
    echo "$warnings"
    failed=1
  fi
done
# Each page's SEE ALSO names every other page of the folder.
for page in "$folder"/*.1; do
  see_also=$(sed -n '/^\.SH SEE ALSO/,$p' "$page")
  for other in "$folder"/*.1; do
    [ "$other" = "$page" ] && continue
    name=$(basename "$other" .1)
    if ! grep -qF ".BR $name (1)" <<<"$see_also"; then
      echo "$page: its SEE ALSO does not name $name(1)"
      failed=1
    fi
  done
done
[ $failed -eq 0 ] && echo "every man page renders at 80 columns without a warning and names the others"
exit $failed
