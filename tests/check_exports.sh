#!/usr/bin/env bash
# Compares the dynamic symbols that a shared library defines with the expected export list.
set -euo pipefail
library=$1
expected=$2
actual=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort -u)
if ! diff <(sort -u "$expected") <(echo "$actual"); then
    echo "exported names differ from the export list (< expected, > exported)" >&2
    exit 1
fi
echo "$(echo "$actual" | wc -l) exported names match"
