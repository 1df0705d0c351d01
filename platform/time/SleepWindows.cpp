// The millisecond pause of the library (scan, break pulse, synchronous exchange) on Windows:
// the system's own Sleep, which waits at least the time asked, rounded up to the system's
// timer tick.
#include <windows.h>

#include "link/CTavrinComm.h"

namespace tavrin {

void SleepMilliseconds(uint32_t milliseconds)
{
    ::Sleep(milliseconds);
}

}  // namespace tavrin
