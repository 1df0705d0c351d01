#pragma once

#include <cstdint>
#include <string_view>

#include "loader/LibrarySearch.h"

namespace tavrin {

// Loading a library by file name and finding its exports by name. Error codes follow the
// dynamic-loading service whose place this takes, since callers report them to the user.
constexpr std::uint32_t kErrorModuleNotFound = 126;  // no such file on the search path
constexpr std::uint32_t kErrorBadFormat = 193;       // found, but the system would not load it

// Loads the file found by `search` (never the current directory) and returns its handle, or
// null with LastLoadError() set. A library stays loaded for the rest of the process.
void* LoadLibraryFile(std::string_view fileName, const LibrarySearch& search);

// The error of this thread's last failed LoadLibraryFile(); 0 after a success.
std::uint32_t LastLoadError();

// The address of the export `name` of a loaded library, or null.
void* FindExport(void* library, const char* name);

}  // namespace tavrin
