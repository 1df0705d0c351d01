#!/usr/bin/env bash
# Starts the control panel on a simulated meter: installs what is missing, builds the normal
# build's library and programs (the panel, tavrin and tavrin-sim, all in build/normal/bin) and
# the Python package's runnable copy (build/normal/python, which the Python examples of
# docs/using.md use), and runs the panel with the library's sim backend (TAVRIN_SIM, if set,
# shapes the simulated meters).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/normal -G Ninja -DTAVRIN_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/normal --target TavrinComm QX7300ControlPanel tavrin tavrin-sim python_wheel

# A display named but not there (a stale DISPLAY in a shell without X, say) would end in a
# page of Qt diagnostics and an abort; it is found here instead, where it can be said in one
# line. A local X display or a Wayland display is a socket; a remote X display is left to
# the panel to reach.
display_missing() {
    if [ -n "${DISPLAY:-}" ]; then
        case "$DISPLAY" in
            :* | unix:*)
                local number=${DISPLAY#*:}
                number=${number%%.*}
                [ ! -S "/tmp/.X11-unix/X$number" ] && echo "no X server answers on DISPLAY=$DISPLAY"
                ;;
        esac
        return 0
    fi
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then
        local socket=$WAYLAND_DISPLAY
        [ "${socket#/}" = "$socket" ] && socket="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$socket"
        [ ! -S "$socket" ] && echo "no Wayland compositor answers on WAYLAND_DISPLAY=$WAYLAND_DISPLAY"
        return 0
    fi
    echo "neither DISPLAY nor WAYLAND_DISPLAY is set"
}
missing=$(display_missing)
if [ -n "$missing" ]; then
    echo "run-panel: no display available ($missing); the control panel needs one" \
         "(the programs are built in build/normal/bin)." >&2
    exit 1
fi

# The panel finds TavrinComm.dll beside itself, on LD_LIBRARY_PATH, or where it is installed;
# in the build tree it sits in build/normal/comm.
export TAVRIN_DRIVER=sim
export LD_LIBRARY_PATH="$PWD/build/normal/comm${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec build/normal/bin/QX7300ControlPanel
