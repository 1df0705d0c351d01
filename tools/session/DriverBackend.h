// The library's adapter driver backend in this process, as TAVRIN_DRIVER chooses it.
#pragma once

#include <string>

namespace tavrin::cli {

// The backends the library knows: "tty (the default), sim".
std::string DriverNamesText();

// Throws CommandError when TAVRIN_DRIVER names no backend. The library then loads and finds
// no meter, and "no meter found" would send the user looking at the cable.
void RefuseUnknownDriver();

}  // namespace tavrin::cli
