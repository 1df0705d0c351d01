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

# The integration tests reach meters through the library's simulated backend, with the wire's
# pace off, and keep meter names in a settings folder of their own, never the user's.
config_home=$(mktemp -d)
trap 'rm -rf "$config_home"' EXIT

failed=()
for binary in "${binaries[@]}"; do
    echo "=== memcheck: $binary ==="
    if ! TAVRIN_DRIVER=sim TAVRIN_SIM=pace=off XDG_CONFIG_HOME=$config_home \
            "${memcheck[@]}" "$binary" --gtest_brief=1; then
        failed+=("$binary")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "memcheck found errors in: ${failed[*]}" >&2
    exit 1
fi
