#!/usr/bin/env bash
# Checks a 64-bit build's installer and kit under wine, in a fresh wine prefix, on a virtual
# display of its own:
#
#   1. a meter name is stored in the user's registry, as the library stores it;
#   2. the installer, run with /S, puts exactly the staged files into Program Files, with the
#      uninstaller, the Start-menu shortcut of the control panel and the "Apps & features" entry;
#      the zip archive holds the same files;
#   3. the installed tavrin.exe lists the simulated meter;
#   4. the installed control panel shows its dialog and drives the installed library;
#   5. the example is built against the installed kit with the mingw toolchain, by its CMake
#      file (find_package, the kit found through CMAKE_PREFIX_PATH alone) and by one compiler
#      command (the two DLLs copied beside it), and both run on a simulated meter; a native
#      Linux build pointed at the kit is refused by the package in one line;
#   6. the uninstaller, run with /S, removes everything installed, but not a file that the user
#      put there, nor the stored meter name.
#
# A program that this build does not make (the tool, the panel) is reported as skipped.
#
#   tests/windows/kit/check_kit.sh BUILD_DIR      (scripts/build-windows.sh --test runs it)
set -euo pipefail

build_dir=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
work="$build_dir/kit-check"

shopt -s nullglob
setups=("$build_dir"/packages/TavrinComm-*-x64-setup.exe)
shopt -u nullglob
if [ ${#setups[@]} -ne 1 ]; then
    echo "check_kit: expected one x64 installer in $build_dir/packages" >&2
    exit 1
fi
setup=${setups[0]}
name=$(basename "$setup" -setup.exe)  # TavrinComm-<version>-x64
version=${name#TavrinComm-}
version=${version%-x64}
staging="$build_dir/packages/$name"

failures=0
step() { echo "--- $*"; }
pass() { echo "ok: $*"; }
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
skip() { echo "skipped: $*"; }

# ---- A fresh wine prefix, its server, a display ---------------------------------------------
export WINEPREFIX="$work/wine-prefix" WINEDEBUG=-all
# No offer to install .NET or a browser, and no menu entries in the Linux desktop for the
# shortcuts the installer makes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY
rm -rf "$work"
mkdir -p "$work" "$WINEPREFIX"

# Xvfb picks a free display number itself and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
    wineserver -k 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
display=$(cat "$work/display")
if [ -z "$display" ]; then
    echo "check_kit: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
    exit 1
fi
export DISPLAY=":$display"

wine=/usr/lib/wine/wine64
wineserver -p >/dev/null 2>&1
"$wine" wineboot --init >/dev/null 2>&1

installed="$WINEPREFIX/drive_c/Program Files/Norvane/TavrinComm"
installed_win='C:\Program Files\Norvane\TavrinComm'
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/LED Photavo Control Panel.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TavrinComm'
name_key='HKCU\Software\Norvane\TavrinComm\KIT00001'
stored_name="Bench kit 1"

staged_files() { (cd "$staging" && find . -type f -printf '%P\n' | LC_ALL=C sort); }
staged() { [ -f "$staging/$1" ]; }
registry_value() { "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z]* *//p"; }

# ---- 1. A stored meter name ------------------------------------------------------------------
step "stored meter name"
"$wine" reg add "$name_key" /v DeviceName /t REG_SZ /d "$stored_name" /f >/dev/null 2>&1
if [ "$(registry_value "$name_key" DeviceName)" = "$stored_name" ]; then
    pass "name stored under $name_key"
else
    fail "could not store a meter name"
fi

# ---- 2. Install -------------------------------------------------------------------------------
step "install: $(basename "$setup") /S"
if "$wine" "$setup" /S; then pass "installer exit status 0"; else fail "installer exit status $?"; fi
if diff <(staged_files) <(cd "$installed" && find . -type f ! -path ./Uninstall.exe -printf '%P\n' |
                              LC_ALL=C sort) && diff -r -x Uninstall.exe "$staging" "$installed"; then
    pass "installed files are the $(staged_files | wc -l) staged ones, byte for byte"
else
    fail "installed files differ from the staging folder"
fi
if [ -f "$installed/Uninstall.exe" ]; then pass "uninstaller installed"; else fail "no Uninstall.exe"; fi
zip_files=$(/usr/bin/python3 -c '
import sys, zipfile
prefix = sys.argv[2] + "/"
names = [n[len(prefix):] for n in zipfile.ZipFile(sys.argv[1]).namelist() if n.startswith(prefix)]
print("\n".join(sorted(n for n in names if n and not n.endswith("/"))))
' "$build_dir/packages/$name.zip" "$name")
if [ "$zip_files" = "$(staged_files)" ]; then
    pass "zip archive holds the staged files"
else
    fail "zip archive differs from the staging folder"
fi

if staged QX7300ControlPanel.exe; then
    if [ -f "$shortcut" ] && tr -d '\0' <"$shortcut" | grep -q 'QX7300ControlPanel.exe'; then
        pass "Start-menu shortcut to the control panel"
    else
        fail "no Start-menu shortcut to the control panel ($shortcut)"
    fi
else
    skip "QX7300ControlPanel.exe not built: no shortcut to check"
fi

for expected in "DisplayVersion=$version" "Publisher=Norvane" \
                "UninstallString=\"$installed_win\\Uninstall.exe\"" \
                "InstallLocation=$installed_win"; do
    value_name=${expected%%=*}
    actual=$(registry_value "$uninstall_key" "$value_name")
    if [ "$actual" = "${expected#*=}" ]; then
        pass "Apps & features: $value_name $actual"
    else
        fail "Apps & features: $value_name is '$actual', expected '${expected#*=}'"
    fi
done
[ -n "$(registry_value "$uninstall_key" DisplayName)" ] || fail "Apps & features: no DisplayName"

# ---- 3. The installed tool --------------------------------------------------------------------
step "installed tavrin.exe list"
if staged tavrin.exe; then
    if output=$(TAVRIN_DRIVER=sim "$wine" "$installed_win\\tavrin.exe" list 2>&1) &&
        grep -q SIM00001 <<<"$output"; then
        pass "tavrin list: $(grep SIM00001 <<<"$output" | tr -s ' ' | tr -d '\r')"
    else
        fail "tavrin list on the sim backend: $output"
    fi
else
    skip "tavrin.exe not built"
fi

# ---- 4. The installed control panel -----------------------------------------------------------
step "installed control panel"
if staged QX7300ControlPanel.exe; then
    # The trace file shows that the panel bound the installed library and polls it.
    trace="$work/panel-trace.log"
    TAVRIN_DRIVER=sim TAVRIN_TRACE="Z:${trace//\//\\}" \
        "$wine" "$installed_win\\QX7300ControlPanel.exe" >"$work/panel.log" 2>&1 &
    panel_pid=$!
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --name '^LED Photavo Control Panel$' 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && grep -qs 'SIM00001: wrote' "$trace" && break
        sleep 0.2
    done
    if [ -n "$window" ]; then
        pass "dialog \"LED Photavo Control Panel\" shown (X window $window)"
    else
        fail "no dialog \"LED Photavo Control Panel\"; panel output: $(cat "$work/panel.log")"
    fi
    if grep -qs 'SIM00001: wrote' "$trace"; then
        pass "the panel drives the installed library: $(grep -m 1 'SIM00001: wrote' "$trace")"
    else
        fail "the panel did not drive the library (no traffic in its trace)"
    fi
    kill "$panel_pid" 2>/dev/null || true
    wait "$panel_pid" 2>/dev/null || true
else
    skip "QX7300ControlPanel.exe not built"
fi

# ---- 5. The example, built against the installed kit ------------------------------------------
step "example built against the installed kit"
example_output() { grep -q '^slot 0: SIM00001 ' <<<"$1" && grep -q '^slot 0: output power 0\.8' <<<"$1"; }
run_example() {  # program; a failed run says so in its output instead of ending the check
    local status=0
    TAVRIN_DRIVER=sim TAVRIN_SIM="pace=off" "$wine" "$1" 2>&1 | tr -d '\r' || status=$?
    [ "$status" -eq 0 ] || echo "(the program ended with status $status)"
}
if cmake -S "$installed/examples/meters" -B "$work/example-cmake" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-x64.cmake" \
        -DCMAKE_PREFIX_PATH="$installed" \
        -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >"$work/example-cmake.log" 2>&1 &&
    cmake --build "$work/example-cmake" >>"$work/example-cmake.log" 2>&1; then
    output=$(run_example "$work/example-cmake/meters.exe")
    if example_output "$output"; then
        pass "CMake build (find_package) runs: $(tail -n 1 <<<"$output")"
    else
        fail "CMake build of the example printed: $output"
    fi
else
    fail "CMake build of the example: $(cat "$work/example-cmake.log")"
fi
# A native Linux build pointed at the Windows kit is refused by the package, in one line.
if cmake -S "$installed/examples/meters" -B "$work/example-native" -G Ninja \
        -DCMAKE_PREFIX_PATH="$installed" >"$work/example-native.log" 2>&1; then
    fail "a native build against the Windows kit configured: $(cat "$work/example-native.log")"
elif reason=$(tr -s ' \n' ' ' <"$work/example-native.log" |  # CMake wraps the reason
                   grep -o 'this TavrinComm package [^;]* holds the library for Windows, not for Linux'); then
    pass "a native build is refused: $reason"
else
    fail "a native build against the Windows kit failed without the package's reason: $(cat "$work/example-native.log")"
fi
# The one-command build, with the two DLLs copied beside the program as meters.c says.
mkdir -p "$work/example-plain"
if x86_64-w64-mingw32-gcc -Wall -Wextra -Werror -I"$installed/include" \
        "$installed/examples/meters/meters.c" -L"$installed/lib" -lTavrinComm \
        -o "$work/example-plain/meters.exe" 2>"$work/example-plain.log"; then
    cp "$installed/TavrinComm.dll" "$installed/TavrinSim.dll" "$work/example-plain/"
    output=$(run_example "$work/example-plain/meters.exe")
    if example_output "$output"; then
        pass "compiler command build runs (DLLs beside it): $(tail -n 1 <<<"$output")"
    else
        fail "compiler command build of the example printed: $output"
    fi
else
    fail "compiler command build of the example: $(cat "$work/example-plain.log")"
fi

# ---- 6. Uninstall -----------------------------------------------------------------------------
step "uninstall: Uninstall.exe /S"
echo "the user's own notes" >"$installed/lib/notes.txt"
# The uninstaller starts a copy of itself in the temporary folder (~nsuN.tmp\Un.exe) and
# returns at once; the copy does the work. Wait for the copy of this wine prefix to end.
uninstaller_copy_running() {
    local pid
    for pid in $(pgrep -f '~nsu[^\\]*\.tmp\\Un\.exe'); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
            return 0
    done
    return 1
}
"$wine" "$installed_win\\Uninstall.exe" /S || fail "uninstaller exit status $?"
for _ in $(seq 150); do
    uninstaller_copy_running || break
    sleep 0.2
done
left=$(cd "$installed" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')
if [ "$left" = "lib lib/notes.txt " ]; then
    pass "everything installed is gone; the user's file and its folder stay"
else
    fail "left in the installed folder: $left"
fi
if [ -e "$shortcut" ]; then fail "shortcut left: $shortcut"; else pass "no shortcut left"; fi
if "$wine" reg query "$uninstall_key" >/dev/null 2>&1; then
    fail "Apps & features entry left"
else
    pass "Apps & features entry removed"
fi
if [ "$(registry_value "$name_key" DeviceName)" = "$stored_name" ]; then
    pass "stored meter name kept"
else
    fail "the stored meter name is gone"
fi

if [ "$failures" -ne 0 ]; then
    echo "check_kit: $failures check(s) failed"
    exit 1
fi
echo "check_kit: all checks passed"
