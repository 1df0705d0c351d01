#!/usr/bin/env bash
# Takes the README's picture of the control panel (docs/panel.png, or the file named): the
# panel started by run-panel.sh on a virtual X display, with one simulated meter, grabbed from
# the screen once the meter's own values show in the boxes.
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-docs/panel.png}")

if [ -z "${TAVRIN_ON_VIRTUAL_DISPLAY:-}" ]; then
    scripts/install-deps.sh
    export TAVRIN_ON_VIRTUAL_DISPLAY=1
    exec xvfb-run --auto-servernum --server-args="-screen 0 640x480x24" "$0" "$output"
fi

# run-panel.sh builds, then replaces itself with the panel: its process runs the panel's
# program once the build is done.
unset TAVRIN_SIM
scripts/run-panel.sh &
panel=$!
trap 'kill "$panel" 2>/dev/null || true' EXIT
until [ "$(readlink "/proc/$panel/exe" 2>/dev/null)" = "$PWD/build/normal/bin/QX7300ControlPanel" ]; do
    if ! kill -0 "$panel" 2>/dev/null; then
        echo "panel-screenshot: the panel did not start" >&2
        exit 1
    fi
    sleep 1
done
# A few dozen ticks of the panel's timer: the meter is found, asked, and its reply shown.
sleep 5
if ! kill -0 "$panel" 2>/dev/null; then
    echo "panel-screenshot: the panel ended before its picture was taken" >&2
    exit 1
fi
# No window manager runs on the virtual display: the dialog is the only thing on a black
# screen, and trimming the black leaves the dialog.
import -window root -trim +repage "$output"
echo "panel-screenshot: wrote $output"
