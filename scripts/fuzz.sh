#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) under
# build/fuzz and runs each one for TAVRIN_FUZZ_SECONDS (default 60), starting from the seed
# corpus in tests/fuzz/corpus/<target>/. Fails when any target finds a crash, a leak, a hang
# or a broken invariant; the input that did it is left in build/fuzz/artifacts/.
#
#   scripts/fuzz.sh                                   # every target, a minute each
#   TAVRIN_FUZZ_SECONDS=3600 scripts/fuzz.sh          # an hour each
#   scripts/fuzz.sh fuzz_reply_reception              # one target
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${TAVRIN_FUZZ_SECONDS:-60}
build=build/fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVRIN_FUZZ=ON -DTAVRIN_WERROR=ON -DTAVRIN_BUILD_PANEL=OFF -DTAVRIN_BUILD_BENCH=OFF
if [ $# -gt 0 ]; then
    targets=("$@")
else
    mapfile -t targets < "$build/fuzz-targets.txt"
fi
cmake --build "$build" --target "${targets[@]}"

failed=()
for target in "${targets[@]}"; do
    echo "=== fuzzing $target for ${seconds}s ==="
    seeds=tests/fuzz/corpus/$target
    work=$build/corpus/$target     # inputs found on this machine; the repository keeps seeds
    mkdir -p "$work" "$build/artifacts" "$seeds"
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
             -artifact_prefix="$build/artifacts/$target-")
    [ -f "tests/fuzz/$target.dict" ] && options+=(-dict="tests/fuzz/$target.dict")
    if ! "$build/tests/fuzz/$target" "${options[@]}" "$work" "$seeds"; then
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found faults in: ${failed[*]} (inputs in $build/artifacts/)" >&2
    exit 1
fi
