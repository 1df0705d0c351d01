// The adapter driver library that the library's backend loads, where a backend needs one: on
// Windows the vendor's ftd2xx.dll (the d2xx backend), from the program's folder or the system
// folder, never the current folder or PATH. Without it the library loads all the same and lists
// no adapter, so a user would read "no meter found" and look at the cable; the doctor and the
// commands that find no meter say what is missing instead. Linux's backends need no such
// library (DriverLibrary.cpp); the Windows check is DriverLibraryWindows.cpp.
#pragma once

#include <optional>

#include "drivers/d2xx/VendorLibrary.h"

namespace tavrin::cli {

using DriverLibraryProblem = d2xx::LibraryProblem;

// Why the chosen backend's driver library cannot serve the library; nothing when it can, or
// when the backend needs none.
std::optional<DriverLibraryProblem> FindDriverLibraryProblem();

}  // namespace tavrin::cli
