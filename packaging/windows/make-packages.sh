#!/usr/bin/env bash
# Makes the Windows installer and zip archive of one build: `cmake --install` into a staging
# folder, then NSIS (makensis) and zip over that folder, so that both hold the same files.
# Run by the build's target windows_packages (scripts/build-windows.sh builds it).
#
#   make-packages.sh BUILD_DIR VERSION ARCH      ARCH: x64 or x86
#
# Leaves in BUILD_DIR/packages:
#   TavrinComm-VERSION-ARCH/             the staged files (the installed folder's contents)
#   TavrinComm-VERSION-ARCH-setup.exe    the installer
#   TavrinComm-VERSION-ARCH.zip          the same files in a folder of that name
set -euo pipefail

if [ $# -ne 3 ] || [[ "$3" != x64 && "$3" != x86 ]]; then
    echo "usage: $0 BUILD_DIR VERSION x64|x86" >&2
    exit 2
fi
build_dir=$(cd "$1" && pwd)
version=$2
arch=$3
script_dir=$(cd "$(dirname "$0")" && pwd)

name="TavrinComm-$version-$arch"
out="$build_dir/packages"
staging="$out/$name"
lists="$out/nsis-$arch"
rm -rf "$staging" "$lists" "$out/$name-setup.exe" "$out/$name.zip"
mkdir -p "$out" "$lists"

cmake --install "$build_dir" --prefix "$staging" >/dev/null

# The staged files, relative to the staging folder. The installer's lists are NSIS script, so
# a name must need no quoting there.
mapfile -t files < <(cd "$staging" && find . -type f -printf '%P\n' | LC_ALL=C sort)
for file in "${files[@]}"; do
    if [[ ! "$file" =~ ^[A-Za-z0-9._+/\ -]+$ ]]; then
        echo "$0: cannot package a file named '$file'" >&2
        exit 1
    fi
done
windows_path() { printf '%s' "${1//\//\\}"; }

# What the installer writes (install.nsh) and what its uninstaller removes (uninstall.nsh),
# both from the one listing: every file, then each folder deepest first, removed only when
# nothing else is left in it.
{
    current=$'\n'  # no folder yet
    for file in "${files[@]}"; do
        folder=$(dirname "$file")
        [ "$folder" = . ] && folder=""
        if [ "$folder" != "$current" ]; then
            echo "SetOutPath \"\$INSTDIR${folder:+\\$(windows_path "$folder")}\""
            current=$folder
        fi
        echo "File \"$file\""
    done
} >"$lists/install.nsh"
{
    for file in "${files[@]}"; do
        echo "Delete \"\$INSTDIR\\$(windows_path "$file")\""
    done
    for file in "${files[@]}"; do
        folder=$file
        while folder=$(dirname "$folder") && [ "$folder" != . ]; do
            echo "$folder"
        done
    done | LC_ALL=C sort -u -r | while read -r folder; do
        echo "RMDir \"\$INSTDIR\\$(windows_path "$folder")\""
    done
} >"$lists/uninstall.nsh"

# Relative names in the lists are read from the staging folder (-NOCD keeps makensis there).
(
    cd "$staging"
    makensis -NOCD -V2 -INPUTCHARSET UTF8 \
        "-DVERSION=$version" "-DARCH=$arch" "-DSTAGING=$staging" \
        "-DINSTALL_LIST=$lists/install.nsh" "-DUNINSTALL_LIST=$lists/uninstall.nsh" \
        "-DOUTFILE=$out/$name-setup.exe" "$script_dir/TavrinComm.nsi"
)

(cd "$out" && zip -q -r -X "$name.zip" "$name")
echo "$out/$name-setup.exe"
echo "$out/$name.zip"
