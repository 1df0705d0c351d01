#include <windows.h>

#include <chrono>

#include "WireSleep.h"

namespace tavrin::sim {

namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// One waitable timer per thread that waits on the line: a high-resolution one where the system
// has them, an ordinary one where it does not. Both wait in 100 ns units.
HANDLE ThreadTimer()
{
    struct Timer {
        Timer()
        {
            handle = ::CreateWaitableTimerExW(
                nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
            if (handle == nullptr) {
                handle = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
            }
        }
        ~Timer()
        {
            if (handle != nullptr) {
                ::CloseHandle(handle);
            }
        }
        HANDLE handle = nullptr;
    };
    thread_local Timer timer;
    return timer.handle;
}

}  // namespace

void SleepUntil(WireClock::time_point wake)
{
    using Ticks = std::chrono::duration<long long, std::ratio<1, 10'000'000>>;  // 100 ns
    const HANDLE timer = ThreadTimer();
    for (auto now = WireClock::now(); now < wake; now = WireClock::now()) {
        // Rounded up, so that the wait never ends before the byte is due.
        const long long ticks = std::chrono::ceil<Ticks>(wake - now).count();
        LARGE_INTEGER due;
        due.QuadPart = -ticks;  // negative: relative to now
        if (timer == nullptr || !::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            // No timer to be had: whole milliseconds, rounded up, still never spin.
            ::Sleep(static_cast<DWORD>((ticks + 9'999) / 10'000));
            continue;
        }
        ::WaitForSingleObject(timer, INFINITE);
    }
}

}  // namespace tavrin::sim
