#!/usr/bin/env bash
# Compares the dynamic symbols that a shared library defines with the expected export list.
set -euo pipefail
library=$1
expected=$2
count=${3:-}
actual=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort -u)
if ! diff <(sort -u "$expected") <(echo "$actual"); then
    echo "exported names differ from the export list (< expected, > exported)" >&2
    exit 1
fi
exported=$(echo "$actual" | wc -l)
if [ -n "$count" ] && [ "$exported" -ne "$count" ]; then
    echo "the library exports $exported names, not $count" >&2
    exit 1
fi
echo "$exported exported names match"
