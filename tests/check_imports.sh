#!/usr/bin/env bash
# Checks that a Windows DLL or program imports only DLLs that are part of Windows, and the
# DLLs named after it, which ship beside it: a bare Windows then runs it without the
# compiler's runtime DLLs (libstdc++-6.dll, libgcc_s_*.dll, libwinpthread-1.dll).
#
#   check_imports.sh FILE OBJDUMP [ALLOWED.dll ...]
set -euo pipefail
file=$1
objdump=$2
shift 2

system_dlls='^(kernel32|advapi32|msvcrt|ntdll|user32|gdi32|version|shell32|ole32|oleaut32|ws2_32|setupapi|bcrypt|api-ms-win-[a-z0-9-]+)\.dll$'
imports=$("$objdump" -p "$file" | awk '/^\tDLL Name: / { print $3 }')
foreign=$(echo "$imports" | tr '[:upper:]' '[:lower:]' | grep -Ev "$system_dlls" || true)
for allowed in "$@"; do
    foreign=$(echo "$foreign" | grep -vxF "$(echo "$allowed" | tr '[:upper:]' '[:lower:]')" || true)
done
if [ -n "$foreign" ]; then
    echo "$(basename "$file") needs DLLs that are not part of Windows:" $foreign >&2
    exit 1
fi
echo "imports:" $imports
