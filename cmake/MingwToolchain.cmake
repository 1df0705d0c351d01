# Cross build for Windows with Debian's mingw-w64 compilers, posix thread model (std::thread
# and std::mutex over winpthreads). Included by the two toolchain files, which name the target:
#
#   TAVRIN_MINGW_TRIPLET   x86_64-w64-mingw32 or i686-w64-mingw32
#   TAVRIN_WINE_LOADER     the wine program that runs the target's executables
#
# CTest runs the test programs through wine (CMAKE_CROSSCOMPILING_EMULATOR); the wine prefix
# and server come from scripts/build-windows.sh.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${TAVRIN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVRIN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVRIN_MINGW_TRIPLET}-windres)
# -O2 rather than -O3 for release builds: at -O3 this GCC (12) warns about std::string copies
# that cannot overlap (-Wrestrict), which -Werror turns into errors.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of release builds")

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TAVRIN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVRIN_WINE_LOADER})
