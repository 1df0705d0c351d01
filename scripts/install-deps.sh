#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, when any is missing.
#
#   scripts/install-deps.sh            the Linux build
#   scripts/install-deps.sh windows    the Windows cross builds and wine (scripts/build-windows.sh)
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
    clang-format                     # scripts/check-format.sh
    valgrind
    # tavrin serve and tavrin collect: MQTT, the configuration file, the metrics endpoint, the
    # collector's database; the broker their tests start
    libmosquitto-dev libtomlplusplus-dev libcpp-httplib-dev libsqlite3-dev mosquitto
    # the Python package: built with Debian's build tools, no package index needed
    python3 python3-build python3-setuptools python3-wheel python3-pytest python3-matplotlib
)
windows_packages=(
    cmake ninja-build
    python3       # reads the library's exports from its header when a build is configured
    googletest    # GoogleTest's sources, compiled for Windows by the cross builds
    libcli11-dev  # the tavrin tool's command-line parser (headers only)
    libtomlplusplus-dev  # tavrin serve's configuration file (headers only there)
    dpkg-dev      # apt-get source: libmosquitto cross-built (scripts/windows-libmosquitto.sh)
    mosquitto mosquitto-clients  # the broker on the Linux side of serve_under_wine
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    wine wine64
    nsis zip      # the installers and zip archives (packaging/windows/make-packages.sh)
    xvfb xauth    # the Windows control panel's tests and the kit check on a virtual X display
    xdotool       # the kit check finds the installed panel's window
    imagemagick   # scripts/panel-screenshot-windows.sh grabs that display
    librsvg2-bin  # panel/win/make-icon.sh draws the Windows icon from the desktop one
    fonts-wine    # the Windows panel's look under wine: Tahoma ("MS Shell Dlg"), Marlett
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
fi

# Installs the packages of the arguments that are not installed yet.
install_missing() {
    local missing=()
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ -n "$sudo" ] && ! command -v sudo >/dev/null; then
        echo "need root (or sudo) to install: ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

if [ "${1:-}" != windows ]; then
    install_missing "${packages[@]}"
    exit 0
fi

install_missing "${windows_packages[@]}"
# 32-bit Windows programs run in wine32, a package of the i386 architecture. Some kernels run
# no 32-bit programs at all (a virtual machine may leave that out); there wine32 could not
# start, and the 32-bit build is checked from its files only (scripts/build-windows.sh).
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
fi
install_missing libc6:i386
if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    install_missing wine32:i386
fi
