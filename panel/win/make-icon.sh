#!/usr/bin/env bash
# Draws QX7300ControlPanel.ico, the Windows program's icon, from the desktop icon of the
# control panel (packaging/icons/tavrin-control-panel.svg): the same picture at the sizes
# Windows asks for. Run it after changing the drawing and commit the result; it needs
# rsvg-convert and ImageMagick (scripts/install-deps.sh windows).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=(48 32 24 16)
pictures=()
for size in "${sizes[@]}"; do
    rsvg-convert -w "$size" -h "$size" ../../packaging/icons/tavrin-control-panel.svg \
                 -o "$work/$size.png"
    pictures+=("$work/$size.png")
done
convert "${pictures[@]}" QX7300ControlPanel.ico
