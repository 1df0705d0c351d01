#!/usr/bin/env bash
# Runs the integration tests of a build under valgrind memcheck, and the unit tests too; fails
# on any memory error or leak. Each binary runs once, whole, with all its tests.
#
#   scripts/memcheck.sh                 # the normal build, build/normal
#   scripts/memcheck.sh build-mine      # another build directory
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/normal}
memcheck=(valgrind --tool=memcheck --error-exitcode=1 --leak-check=full
          --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes --quiet)

binaries=("$build/tests/unit_tests")
if [ -d "$build/tests/integration" ]; then
    while IFS= read -r binary; do
        binaries+=("$binary")
    done < <(find "$build/tests/integration" -maxdepth 1 -type f -executable | sort)
fi

failed=()
for binary in "${binaries[@]}"; do
    echo "=== memcheck: $binary ==="
    # The integration tests reach meters through the library's simulated backend.
    if ! TAVRIN_DRIVER=${TAVRIN_DRIVER:-sim} "${memcheck[@]}" "$binary" --gtest_brief=1; then
        failed+=("$binary")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "memcheck found errors in: ${failed[*]}" >&2
    exit 1
fi
