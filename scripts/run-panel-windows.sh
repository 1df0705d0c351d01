#!/usr/bin/env bash
# Starts the Windows control panel, QX7300ControlPanel.exe, under wine on simulated meters,
# after building it with the library beside it (scripts/build-windows.sh, 64-bit build).
#
#   scripts/run-panel-windows.sh
#
# TAVRIN_DRIVER (default sim) and TAVRIN_SIM shape the meters as for any host. It needs an X
# display; on a machine without one: xvfb-run scripts/run-panel-windows.sh. The wine prefix is
# build/windows-x64/wine-panel, made on first use (WINEPREFIX names another).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-windows.sh

export WINEPREFIX="${WINEPREFIX:-$PWD/build/windows-x64/wine-panel}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="  # no offer to install .NET or a browser
export TAVRIN_DRIVER="${TAVRIN_DRIVER:-sim}"
if [ ! -d "$WINEPREFIX/drive_c/windows/Fonts" ]; then
    /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
    # Debian's wine finds its own fonts (Tahoma for "MS Shell Dlg", Marlett for the caption's
    # buttons) only in the prefix's font folder.
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
fi
exec /usr/lib/wine/wine64 build/windows-x64/bin/QX7300ControlPanel.exe
