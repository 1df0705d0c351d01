#!/usr/bin/env bash
# Starts the control panel on a simulated meter: installs what is missing, builds the normal
# build, and runs the panel with the library's sim backend (TAVRIN_SIM, if set, shapes the
# simulated meters).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run-panel: no display available (neither DISPLAY nor WAYLAND_DISPLAY is set); the control panel needs one." >&2
    exit 1
fi

scripts/install-deps.sh
cmake -S . -B build/normal -G Ninja -DTAVRIN_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/normal --target TavrinComm QX7300ControlPanel

# The panel finds TavrinComm.dll beside itself, on LD_LIBRARY_PATH, or where it is installed;
# in the build tree it sits in build/normal/comm.
export TAVRIN_DRIVER=sim
export LD_LIBRARY_PATH="$PWD/build/normal/comm${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec build/normal/panel/QX7300ControlPanel
