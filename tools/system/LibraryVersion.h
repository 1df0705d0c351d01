// Which TavrinComm library this program runs with: the file the system loaded for it
// (libTavrinComm.so on Linux, TavrinComm.dll on Windows) and the version that file carries.
#pragma once

#include <string>

namespace tavrin::cli {

// "TavrinComm 1.0.1.0 (/usr/local/lib/libTavrinComm.so.1)": the file version from the
// library file's version record (on Windows its version resource), and the file.
std::string LibraryVersionText();

}  // namespace tavrin::cli
