#include "app/StopSignal.h"

#include <windows.h>

#include <atomic>

namespace tavrin::cli {

namespace {

std::atomic<bool> g_stop{false};

// The console calls this on a thread of its own. Ctrl+C and Ctrl+Break are answered here, so
// the command finishes its row and ends normally; closing the console window or ending the
// session is left to the default handling, which ends the process.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    g_stop = true;
    return TRUE;
}

}  // namespace

void CatchStopSignals()
{
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool StopRequested()
{
    return g_stop;
}

}  // namespace tavrin::cli
