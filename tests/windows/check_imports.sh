#!/usr/bin/env bash
# The Windows programs are statically linked: they import from no DLL but
# Windows' own (and its C runtime).
#
#   check_imports.sh OBJDUMP EXE...
set -euo pipefail
objdump=$1
shift
status=0
for exe in "$@"; do
  while read -r dll; do
    case ${dll,,} in
      kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*) ;;
      *) echo "$exe imports $dll"; status=1 ;;
    esac
  done < <("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p')
done
[ $status -eq 0 ] && echo "imports: Windows' own DLLs only"
exit $status
