// Which TavrinComm library this program runs with (Linux: the file the system loaded for it).
#pragma once

#include <string>

namespace tavrin::cli {

// "TavrinComm 1.0.1.0 (/usr/local/lib/libTavrinComm.so.1)": the file version from the
// library file's version record, and the file.
std::string LibraryVersionText();

}  // namespace tavrin::cli
