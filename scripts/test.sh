#!/usr/bin/env bash
# Installs what is missing, then configures, builds and runs every test twice: a normal build
# and an AddressSanitizer + UndefinedBehaviorSanitizer build. Warnings are errors in both.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

run_variant() {
    local name=$1; shift
    echo "=== $name build ==="
    cmake -S . -B "build/$name" -G Ninja -DTAVRIN_WERROR=ON "$@"
    cmake --build "build/$name"
    ctest --test-dir "build/$name" --output-on-failure --timeout 600
}

run_variant normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_variant sanitize -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_SANITIZE=ON
