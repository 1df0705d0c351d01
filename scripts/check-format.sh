#!/usr/bin/env bash
# Checks that every tracked C and C++ file is formatted as the root .clang-format says; lists
# the places that are not and fails. To format a file: clang-format -i FILE. Tables laid out
# by hand sit between "clang-format off" and "clang-format on" comments.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
git ls-files -z -- '*.c' '*.cpp' '*.h' | xargs -0 "$clang_format" --dry-run -Werror
echo "formatting: every tracked C and C++ file is formatted"
