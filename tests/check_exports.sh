#!/usr/bin/env bash
# Compares the names that a shared library exports with the expected export list (the one the
# build reads from the library's header).
#
#   check_exports.sh LIBRARY EXPECTED            an ELF shared object: its dynamic symbols
#   check_exports.sh DLL EXPECTED OBJDUMP        a Windows DLL, from its headers (objdump -p)
#
# A DLL must also export its names undecorated (no leading underscore, no @n of a convention),
# which the comparison shows, and import only Windows system DLLs (check_imports.sh).
set -euo pipefail
library=$1
expected=$2
objdump=${3:-}

if [ -n "$objdump" ]; then
    headers=$("$objdump" -p "$library")
    actual=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
                  names && /^\t\[ *[0-9]+\] / { print $NF; next }
                  names { exit }' <<<"$headers" | sort -u)
else
    actual=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort -u)
fi
if ! diff <(sort -u "$expected") <(echo "$actual"); then
    echo "exported names differ from the export list (< expected, > exported)" >&2
    exit 1
fi
exported=$(echo "$actual" | wc -l)
[ -n "$objdump" ] || { echo "$exported exported names match"; exit 0; }

imports=$("$(dirname "$0")/check_imports.sh" "$library" "$objdump")
echo "$exported exported names match;" $imports
