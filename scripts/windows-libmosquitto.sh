#!/usr/bin/env bash
# Cross-builds libmosquitto (the MQTT client library of `tavrin serve`) for Windows from
# Debian's own `mosquitto` source package, as a static library, for one architecture:
#
#   scripts/windows-libmosquitto.sh x64|x86     -> build/libmosquitto-<arch>/{include,lib}
#
# The source comes once (apt-get source, with a deb-src entry made from the system's deb one)
# into build/mosquitto-source and is reused. Without TLS: Debian has no OpenSSL for mingw.
set -euo pipefail
cd "$(dirname "$0")/.."

arch=${1:?usage: $0 x64|x86}
case "$arch" in
    x64) triplet=x86_64-w64-mingw32 ;;
    x86) triplet=i686-w64-mingw32 ;;
    *) echo "usage: $0 x64|x86" >&2; exit 2 ;;
esac
out=$PWD/build/libmosquitto-$arch
[ -f "$out/lib/libmosquitto_static.a" ] && [ -f "$out/include/mosquitto.h" ] && exit 0

sources=$PWD/build/mosquitto-source
if [ ! -f "$sources/CMakeLists.txt" ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    if ! apt-get source --print-uris mosquitto >/dev/null 2>&1; then
        # The system's deb entries, as deb-src.
        list=/etc/apt/sources.list.d/tavrin-deb-src.sources
        for file in /etc/apt/sources.list.d/*.sources; do
            [ "$file" = "$list" ] && continue
            sed -n 's/^Types: deb$/Types: deb-src/; p' "$file"
            echo
        done | $sudo tee "$list" >/dev/null
        $sudo apt-get update -qq
    fi
    command -v dpkg-source >/dev/null || $sudo apt-get install -y -qq --no-install-recommends dpkg-dev
    rm -rf "$sources.download"
    mkdir -p "$sources.download"
    (cd "$sources.download" && apt-get source -qq mosquitto >/dev/null)
    rm -rf "$sources"
    mv "$(find "$sources.download" -mindepth 1 -maxdepth 1 -type d -name 'mosquitto-*' | head -n 1)" \
       "$sources"
    rm -rf "$sources.download"
fi

build=$PWD/build/libmosquitto-$arch-build
cmake -S "$sources" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$triplet-gcc-posix" \
      -DCMAKE_CXX_COMPILER="$triplet-g++-posix" -DCMAKE_RC_COMPILER="$triplet-windres" \
      -DWITH_TLS=OFF -DWITH_THREADING=OFF -DWITH_STATIC_LIBRARIES=ON -DWITH_PIC=OFF \
      -DWITH_CJSON=OFF -DWITH_BROKER=OFF -DWITH_APPS=OFF -DWITH_PLUGINS=OFF -DWITH_CLIENTS=OFF \
      -DDOCUMENTATION=OFF -DWITH_LIB_CPP=OFF -DWITH_SRV=OFF -DWITH_SOCKS=OFF >/dev/null
cmake --build "$build" --target libmosquitto_static
mkdir -p "$out/include" "$out/lib"
cp "$sources/include/mosquitto.h" "$sources/include/mqtt_protocol.h" "$out/include/"
find "$build" -name 'libmosquitto_static.a' -exec cp {} "$out/lib/" \;
