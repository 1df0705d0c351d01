#!/usr/bin/env bash
# Builds TavrinComm.dll for 32-bit and 64-bit Windows with Debian's mingw-w64 compilers, into
# build/windows-x86 and build/windows-x64, after installing what is missing
# (scripts/install-deps.sh windows), and makes each build's installer and zip archive in its
# packages/ folder. With --test it then runs the Windows tests under wine, and checks the 64-bit
# installer and kit there (tests/windows/kit/check_kit.sh).
#
#   scripts/build-windows.sh           build both
#   scripts/build-windows.sh --test    build both and run their tests
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=false
case "${1:-}" in
    --test) run_tests=true ;;
    "") ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

scripts/install-deps.sh windows

# Whether this machine runs 32-bit programs, and so 32-bit wine (see install-deps.sh).
runs_32_bit() {
    [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}

# tavrin serve's MQTT client library, cross-built from Debian's mosquitto source package.
configure() {
    local name=$1 toolchain=$2; shift 2
    local arch=${name#windows-}
    echo "=== $name build ==="
    scripts/windows-libmosquitto.sh "$arch"
    cmake -S . -B "build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain" \
          -DCMAKE_BUILD_TYPE=Release -DTAVRIN_WERROR=ON \
          -DTAVRIN_LIBMOSQUITTO_DIR="$PWD/build/libmosquitto-$arch" "$@"
}

# The 32-bit build first: the 64-bit tests read its DLL's version block too (drive Z: is the
# root of the file system in a wine prefix). Where its tests cannot run, only the DLLs and the
# tool are built for testing.
configure windows-x86 mingw-x86.cmake
if $run_tests && ! runs_32_bit; then
    cmake --build build/windows-x86 --target TavrinComm TavrinSim tavrin
else
    cmake --build build/windows-x86
fi
cmake --build build/windows-x86 --target windows_packages
configure windows-x64 mingw-x64.cmake \
          -DTAVRIN_VERSION_TEST_FILES="Z:$PWD/build/windows-x86/bin/TavrinComm.dll"
cmake --build build/windows-x64
cmake --build build/windows-x64 --target windows_packages

$run_tests || exit 0

# Runs the CTest tests of a build under wine, in a fresh wine prefix inside the build tree.
# A persistent wine server, started first, serves every test program, and wineboot starts
# wine's system processes under it with their output away from CTest's: a test program that
# had to start them (or a server of its own) would leave them holding its output, and CTest
# would wait for them to let go each time. The library tests need no display; the control
# panel's dialog tests get a virtual X display of their own (Xvfb, on the first free display
# number), never the desktop's. Wine's own messages are left out.
wine_ctest() {
    local name=$1 loader=$2; shift 2
    echo "=== $name tests (wine) ==="
    (
        export WINEPREFIX="$PWD/build/$name/wine-prefix" WINEDEBUG=-all
        export WINEDLLOVERRIDES="mscoree,mshtml="  # no offer to install .NET or a browser
        unset DISPLAY WAYLAND_DISPLAY
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        local display_file="$WINEPREFIX/x-display"
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
        local xvfb=$!
        trap 'wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
        for _ in $(seq 100); do
            [ -s "$display_file" ] && break
            sleep 0.1
        done
        export DISPLAY=":$(tr -d '\n' <"$display_file")"
        wineserver -p >/dev/null 2>&1
        "$loader" wineboot --init >/dev/null 2>&1
        ctest --test-dir "build/$name" --output-on-failure --timeout 600 "$@"
    )
}

if runs_32_bit; then
    wine_ctest windows-x86 /usr/lib/wine/wine
else
    echo "=== windows-x86 tests: this machine runs no 32-bit programs; checking the files only ==="
    ctest --test-dir build/windows-x86 --output-on-failure -R '^(exported_symbols|tool_imports)$'
fi
wine_ctest windows-x64 /usr/lib/wine/wine64

# The installer runs, and the programs it installs, on 64-bit wine only.
echo "=== windows-x64 installer and kit (wine) ==="
tests/windows/kit/check_kit.sh build/windows-x64
