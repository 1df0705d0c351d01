// The millisecond pause of the library (scan, break pulse, synchronous exchange) on Linux.
#include <chrono>
#include <thread>

#include "link/CTavrinComm.h"

namespace tavrin {

void SleepMilliseconds(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace tavrin
