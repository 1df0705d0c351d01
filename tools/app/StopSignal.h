// Ctrl-C (or a terminate request) ends a running "watch" or "log" cleanly: the command
// finishes its line or row and exits normally instead of being cut off mid-write. On Linux
// SIGINT and SIGTERM (StopSignal.cpp); on Windows Ctrl+C and Ctrl+Break in the console
// (StopSignalWindows.cpp).
#pragma once

namespace tavrin::cli {

void CatchStopSignals();
bool StopRequested();

}  // namespace tavrin::cli
