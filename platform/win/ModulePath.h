// Where a loaded module (a DLL or the program) came from.
#pragma once

#include <windows.h>

#include <string>

namespace tavrin::win {

// The full path of a loaded module's file; null names the program itself, as for
// GetModuleFileNameW. Empty when the path cannot be had.
std::wstring ModuleFilePath(HMODULE module);

}  // namespace tavrin::win
