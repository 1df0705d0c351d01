#include "output/Terminal.h"

#include <io.h>
#include <windows.h>

namespace tavrin::cli {

// A console, not merely a character device (the C runtime counts NUL as one), and one that
// takes the escape sequence a live line clears its rest with: the console is switched to it
// here (Windows 10 and later). A console that cannot take it gets plain rows, as a pipe does.
bool IsTerminal(std::FILE* stream)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        return false;
    }
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != FALSE;
}

}  // namespace tavrin::cli
