# 32-bit Windows: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86.cmake (scripts/build-windows.sh)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TAVRIN_MINGW_TRIPLET i686-w64-mingw32)
# Debian's wine loader for 32-bit programs (package wine32:i386).
set(TAVRIN_WINE_LOADER /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
