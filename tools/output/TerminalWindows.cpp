#include "output/Terminal.h"

#include <io.h>
#include <windows.h>

namespace tavrin::cli {

// A console, not merely a character device: the C runtime also counts NUL as one.
bool IsTerminal(std::FILE* stream)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != FALSE;
}

}  // namespace tavrin::cli
