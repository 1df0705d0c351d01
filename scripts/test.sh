#!/usr/bin/env bash
# Installs what is missing, checks the formatting of the C and C++ sources
# (scripts/check-format.sh) and the links of README.md and docs/ (scripts/check-doc-links.py),
# then configures, builds and runs every test twice: a normal build and an AddressSanitizer +
# UndefinedBehaviorSanitizer build. Warnings are errors in both. The normal build's tests
# include the Python package's (/usr/bin/python3 -m pytest python/tests).
# Then the thread stress test runs in a ThreadSanitizer build of what it needs, the Windows
# builds (32-bit and 64-bit) run their tests under wine, the unit and integration tests of the
# normal build run under valgrind memcheck, and every fuzz target runs for TAVRIN_FUZZ_SECONDS
# (default 60) in a clang build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

echo "=== formatting ==="
scripts/check-format.sh

echo "=== documentation links ==="
scripts/check-doc-links.py

run_variant() {
    local name=$1; shift
    echo "=== $name build ==="
    cmake -S . -B "build/$name" -G Ninja -DTAVRIN_WERROR=ON "$@"
    cmake --build "build/$name"
    ctest --test-dir "build/$name" --output-on-failure --timeout 600
}

run_variant normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_variant sanitize -DCMAKE_BUILD_TYPE=Debug -DTAVRIN_SANITIZE=ON

echo "=== tsan build: thread stress test, the station service's threads ==="
cmake -S . -B build/tsan -G Ninja -DTAVRIN_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVRIN_THREAD_SANITIZE=ON -DTAVRIN_BUILD_PANEL=OFF -DTAVRIN_BUILD_BENCH=OFF
cmake --build build/tsan --target thread_stress_tests serve_thread_tests
ctest --test-dir build/tsan -R '^(thread_stress|serve_thread)' --output-on-failure --timeout 600

scripts/build-windows.sh --test

echo "=== memcheck ==="
scripts/memcheck.sh build/normal

echo "=== fuzzing ==="
scripts/fuzz.sh
