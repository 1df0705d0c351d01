#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, when any is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev libgl-dev xvfb xauth
    qt6-wayland   # the panel on a Wayland display without X
    imagemagick   # scripts/panel-screenshot.sh grabs the virtual display
    libcli11-dev
    libftdi1-dev libusb-1.0-0-dev    # the ftdi backend
    umockdev libumockdev-dev         # its tests: an emulated adapter chip on an emulated USB bus
    clang libclang-rt-14-dev
    valgrind
    # the Python package: built with Debian's build tools, no package index needed
    python3 python3-build python3-setuptools python3-wheel python3-pytest python3-matplotlib
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
    sudo=sudo
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
