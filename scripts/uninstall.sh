#!/usr/bin/env bash
# Removes what `cmake --install BUILD_DIR` put in place, as CMake listed it in
# BUILD_DIR/install_manifest.txt: every file and link named there, then the folders that hold
# only this package's files (lib/cmake/TavrinComm, the Python package's tavrin/ with its _lib/
# and the bytecode Python compiled there) once they are empty. Nothing else is touched: a file
# you put beside the installed ones stays, and so does its folder. Run it with the rights the
# install had (sudo for /usr/local).
#
#   scripts/uninstall.sh [BUILD_DIR]      (default build/normal)
set -euo pipefail
build=${1:-build/normal}
manifest=$build/install_manifest.txt
if [ ! -f "$manifest" ]; then
    echo "uninstall: $manifest is missing: it is written by 'cmake --install $build'" >&2
    exit 1
fi

removed=0
declare -A folders=()
while IFS= read -r file || [ -n "$file" ]; do  # its last line has no line end
    [ -n "$file" ] || continue
    if [ -e "$file" ] || [ -L "$file" ]; then
        rm -f -- "$file"
        removed=$((removed + 1))
    fi
    folders["$(dirname -- "$file")"]=1
done <"$manifest"

# The package's own folders, deepest first; a shared folder (lib/, include/, bin/) stays.
own_folder() {
    case "$1" in
        */cmake/TavrinComm | */tavrin/_lib | */tavrin) return 0 ;;
        *) return 1 ;;
    esac
}
while IFS= read -r folder; do
    own_folder "$folder" || continue
    if [ "${folder##*/}" = tavrin ] && [ -d "$folder/__pycache__" ]; then
        rm -f -- "$folder"/__pycache__/*.pyc
        rmdir -- "$folder/__pycache__" 2>/dev/null || true
    fi
    rmdir -- "$folder" 2>/dev/null || echo "uninstall: kept $folder: it holds files of yours"
done < <(printf '%s\n' "${!folders[@]}" | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-)
echo "uninstall: removed $removed files listed in $manifest"
