#!/usr/bin/env bash
# Fails when a test of the build is named after the bytes of its parameter: GoogleTest prints
# a parameter it has no printer for as "N-byte object <...>", pointers and padding included,
# which differs from run to run. Every parameterised suite names its rows instead.
# Usage: check_test_names.sh CTEST BUILD_DIR
set -euo pipefail
ctest=$1 build=$2
listing=$("$ctest" --test-dir "$build" -N)
if grep -F "byte object" <<<"$listing"; then
    echo "check_test_names: the tests above are named after their parameter's bytes" >&2
    exit 1
fi
echo "every test has a readable name"
