# 64-bit Windows: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x64.cmake (scripts/build-windows.sh)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TAVRIN_MINGW_TRIPLET x86_64-w64-mingw32)
# Debian's wine loader for 64-bit programs.
set(TAVRIN_WINE_LOADER /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
