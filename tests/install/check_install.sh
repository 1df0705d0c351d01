#!/usr/bin/env bash
# Installs the build into a fresh prefix, then builds a small C host against the installed
# package twice, once through pkg-config and once through find_package(TavrinComm), and runs
# both builds. Then it moves the installed tree elsewhere and starts its control panel there,
# which must find and bind the library beside it. Last, it installs once more and uninstalls
# (scripts/uninstall.sh): the install manifest lists every file and link the install made, and
# the uninstall removes exactly those, leaving a file of the user's.
# Usage: check_install.sh BUILD_DIR WORK_DIR C_COMPILER [EXTRA_C_FLAGS]
set -euo pipefail
build=$1 work=$2 cc=$3 flags=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$work/prefix

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

for file in include/TavrinComm.h lib/libTavrinComm.so lib/TavrinComm.dll bin/tavrin \
            lib/pkgconfig/TavrinComm.pc lib/cmake/TavrinComm/TavrinCommConfig.cmake \
            lib/udev/rules.d/70-tavrin-meter.rules; do
    [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
# The control panel comes with its desktop entry and icon when it is built.
if [ -e "$prefix/bin/QX7300ControlPanel" ]; then
    for file in share/applications/tavrin-control-panel.desktop \
                share/icons/hicolor/scalable/apps/tavrin-control-panel.svg; do
        [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
    done
fi
# Both file names are the one library.
[ "$(readlink -f "$prefix/lib/TavrinComm.dll")" = "$(readlink -f "$prefix/lib/libTavrinComm.so")" ] \
    || { echo "TavrinComm.dll is not the same file as libTavrinComm.so"; exit 1; }

run() {
    # No adapter driver: the library loads, finds no meter, and the host runs to its end.
    local output
    output=$(LD_LIBRARY_PATH="$prefix/lib" TAVRIN_DRIVER=none "$1")
    [ "$output" = "meters: 0" ] || { echo "$1 printed: $output"; exit 1; }
}

# pkg-config
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046,SC2086
"$cc" $flags -Wall -Wextra -Werror "$here/consumer/main.c" -o "$work/with-pkg-config" \
    $(pkg-config --cflags --libs TavrinComm)
run "$work/with-pkg-config"

# CMake package
cmake -S "$here/consumer" -B "$work/consumer-build" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$flags -Wall -Wextra -Werror" \
      >"$work/consumer-configure.log"
cmake --build "$work/consumer-build" >"$work/consumer-build.log"
run "$work/consumer-build/consumer"
# The installed command finds the installed library by its run path alone.
output=$(env -u LD_LIBRARY_PATH XDG_CONFIG_HOME="$work" TAVRIN_DRIVER=sim TAVRIN_SIM="pace=off" \
         "$prefix/bin/tavrin" list)
case "$output" in
    *"0,SIM00001,SIM00001,"*",ok"*) ;;
    *) echo "installed tavrin list printed: $output"; exit 1 ;;
esac

# The tree moved elsewhere still works: its programs find what was installed with them
# relative to themselves.
moved=$work/moved
mv "$prefix" "$moved"

# The doctor's fix for missing udev rules names the rules file installed beside the tool.
fake_sys=$work/fake-sys
mkdir -p "$fake_sys/bus/usb/devices/1-1"
echo 0403 >"$fake_sys/bus/usb/devices/1-1/idVendor"
echo b89c >"$fake_sys/bus/usb/devices/1-1/idProduct"
doctor=$(TAVRIN_DRIVER=tty TAVRIN_SYSFS_ROOT="$fake_sys" TAVRIN_DEV_ROOT="$fake_sys" \
         "$moved/bin/tavrin" doctor || true)
case "$doctor" in
    *"sudo install -m 644 $moved/lib/udev/rules.d/70-tavrin-meter.rules /etc/udev/rules.d/"*) ;;
    *) echo "the moved doctor does not name the installed rules file: $doctor"; exit 1 ;;
esac

# The control panel finds the library beside it (bin/../lib) and binds it. Offscreen it shows
# nothing, but only a panel that bound the library opens the meter's port, so the port of a
# tavrin-sim meter held by the panel's process is the proof.
if [ -e "$moved/bin/QX7300ControlPanel" ]; then
    pids=()
    trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
    "$moved/bin/tavrin-sim" "meters=1" </dev/null >"$work/sim.out" 2>"$work/sim.err" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
    environment=$(head -n 1 "$work/sim.out")
    case "$environment" in
        "export TAVRIN_DRIVER=tty "*) eval "$environment" ;;
        *) echo "moved tavrin-sim did not start: $environment $(cat "$work/sim.err")"; exit 1 ;;
    esac
    port=$(readlink -f "$TAVRIN_DEV_ROOT/ttyUSB0")
    env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work" \
        "$moved/bin/QX7300ControlPanel" >"$work/panel.out" 2>&1 &
    panel=$!
    pids+=("$panel")
    bound=""
    for _ in $(seq 150); do
        if ls -l "/proc/$panel/fd" 2>/dev/null | grep -qF -- "-> $port"; then bound=yes; fi
        if [ -n "$bound" ] || ! kill -0 "$panel" 2>/dev/null; then break; fi
        sleep 0.1
    done
    [ -n "$bound" ] || { echo "the moved control panel did not bind its library:"; cat "$work/panel.out"; exit 1; }
fi

# Uninstall: exactly what the install put there.
again=$work/again
cmake --install "$build" --prefix "$again" >"$work/install-again.log"
installed_paths() { (cd "$again" && find . \( -type f -o -type l \) -printf "$again/%P\n" | sort); }
diff <(installed_paths) <(sort "$build/install_manifest.txt") \
    || { echo "the install manifest does not list exactly what the install made"; exit 1; }
echo "the user's own notes" >"$again/lib/notes.txt"
"$here/../../scripts/uninstall.sh" "$build" >"$work/uninstall.log"
[ "$(installed_paths)" = "$again/lib/notes.txt" ] \
    || { echo "uninstall left: $(installed_paths | tr '\n' ' ')"; exit 1; }
[ ! -e "$again/lib/cmake/TavrinComm" ] || { echo "uninstall left lib/cmake/TavrinComm"; exit 1; }
if find "$again" -type d -name tavrin | grep -q .; then
    echo "uninstall left the Python package's folder"; exit 1
fi

echo "installed package works with pkg-config and with find_package, where it is moved, and" \
     "uninstalls"
