#!/usr/bin/env bash
# Takes the README's picture of the Windows control panel (docs/panel-windows.png, or the file
# named): QX7300ControlPanel.exe under wine on a virtual X display with one simulated meter,
# grabbed once the meter's own values show. No window manager runs there, so wine draws the
# dialog's caption and frame itself.
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs/panel-windows.png}")

if [ -z "${TAVRIN_ON_VIRTUAL_DISPLAY:-}" ]; then
    scripts/build-windows.sh
    export TAVRIN_ON_VIRTUAL_DISPLAY=1
    exec xvfb-run --auto-servernum --server-args="-screen 0 640x480x24" "$0" "$output"
fi

export WINEPREFIX="$PWD/build/windows-x64/wine-screenshot" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset TAVRIN_SIM
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
# Debian's wine finds its own fonts (Tahoma for "MS Shell Dlg", Marlett for the caption's
# buttons) only in the prefix's font folder.
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"

TAVRIN_DRIVER=sim /usr/lib/wine/wine64 build/windows-x64/bin/QX7300ControlPanel.exe \
    >/dev/null 2>&1 &
panel=$!
# The dialog on an otherwise black screen: trimming the black leaves the dialog.
for _ in $(seq 120); do
    if ! kill -0 "$panel" 2>/dev/null; then
        echo "panel-screenshot-windows: the panel ended before its picture was taken" >&2
        exit 1
    fi
    import -window root -trim +repage "$output" 2>/dev/null || true
    [ "$(identify -format '%w' "$output" 2>/dev/null || echo 1)" -gt 100 ] && break
    sleep 0.5
done
# A few dozen ticks of the panel's timer: the meter is found, asked, and its reply shown.
sleep 5
import -window root -trim +repage "$output"
kill "$panel" 2>/dev/null || true
echo "panel-screenshot-windows: wrote $output"
