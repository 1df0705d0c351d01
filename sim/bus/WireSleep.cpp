#include "WireSleep.h"

#include <thread>

namespace tavrin::sim {

// The kernel's sleep keeps microseconds.
void SleepUntil(WireClock::time_point wake)
{
    std::this_thread::sleep_until(wake);
}

}  // namespace tavrin::sim
