// The Windows API as the panel's Windows files include it. <windows.h> names LoadLibrary as a
// macro for LoadLibraryW, which would rename LibraryServices::LoadLibrary in these files only;
// the panel calls the wide function by its own name, so the macro goes.
#pragma once

#include <windows.h>

#undef LoadLibrary
