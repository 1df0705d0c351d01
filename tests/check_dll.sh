#!/usr/bin/env bash
# Checks a Windows DLL from its headers (objdump -p): it exports exactly the names of the
# export list, undecorated (no leading underscore, no @n of a convention), and it imports only
# Windows system DLLs, so a bare Windows runs it without the compiler's runtime DLLs.
set -euo pipefail
objdump=$1
dll=$2
expected=$3
count=${4:-}

headers=$("$objdump" -p "$dll")
exported=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
                names && /^\t\[ *[0-9]+\] / { print $NF; next }
                names { exit }' <<<"$headers" | sort)
if ! diff <(sort -u "$expected") <(echo "$exported"); then
    echo "exported names differ from the export list (< expected, > exported)" >&2
    exit 1
fi
number=$(echo "$exported" | wc -l)
if [ -n "$count" ] && [ "$number" -ne "$count" ]; then
    echo "the DLL exports $number names, not $count" >&2
    exit 1
fi

# Parts of Windows itself; anything else (libstdc++-6.dll, libgcc_s_*.dll, libwinpthread-1.dll,
# a DLL of ours) would have to ship beside the library.
system_dlls='^(kernel32|advapi32|msvcrt|ntdll|user32|gdi32|version|shell32|ole32|oleaut32|ws2_32|setupapi|bcrypt|api-ms-win-[a-z0-9-]+)\.dll$'
imports=$(awk '/^\tDLL Name: / { print $3 }' <<<"$headers")
foreign=$(echo "$imports" | tr '[:upper:]' '[:lower:]' | grep -Ev "$system_dlls" || true)
if [ -n "$foreign" ]; then
    echo "the DLL needs DLLs that are not part of Windows:" $foreign >&2
    exit 1
fi
echo "$number exported names match; imports:" $imports
