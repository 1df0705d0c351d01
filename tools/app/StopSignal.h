// Ctrl-C (or a terminate request) ends a running "watch" or "log" cleanly: the command
// finishes its line or row and exits normally instead of being cut off mid-write.
#pragma once

namespace tavrin::cli {

void CatchStopSignals();
bool StopRequested();

}  // namespace tavrin::cli
