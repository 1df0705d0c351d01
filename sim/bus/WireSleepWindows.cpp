#include <windows.h>

#include <chrono>

#include "WireSleep.h"

namespace tavrin::sim {

namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

using Ticks = std::chrono::duration<long long, std::ratio<1, 10'000'000>>;  // 100 ns

// The system's own delay and its timer's resolution, both in 100 ns units, from ntdll.
using DelayExecution = LONG(WINAPI*)(BOOLEAN alertable, LARGE_INTEGER* interval);
using QueryTimerResolution = LONG(WINAPI*)(ULONG* coarsest, ULONG* finest, ULONG* current);

constexpr ULONG kFineResolution = 10'000;  // 1 ms

// The system's delay, where its timer runs at 1 ms or finer (as when a program has asked for
// that, and under wine, whose delay keeps microseconds): a delay then ends at most that late.
// Null where the timer is coarser (15.6 ms is Windows' default), and a delay would end up to
// that late.
DelayExecution FineDelay()
{
    static const DelayExecution delay = []() -> DelayExecution {
        const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        if (ntdll == nullptr) {
            return nullptr;
        }
        const auto query = reinterpret_cast<QueryTimerResolution>(
            reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "NtQueryTimerResolution")));
        const auto found = reinterpret_cast<DelayExecution>(
            reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "NtDelayExecution")));
        ULONG coarsest = 0;
        ULONG finest = 0;
        ULONG current = 0;
        if (query == nullptr || found == nullptr || query(&coarsest, &finest, &current) != 0 ||
            current > kFineResolution) {
            return nullptr;
        }
        return found;
    }();
    return delay;
}

// Otherwise one waitable timer per thread that waits on the line: a high-resolution one where
// the system has them (Windows 10 from 1803 on), an ordinary one where it does not.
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

// Waits `ticks`, or a little longer; never less, never spinning.
void Wait(long long ticks)
{
    LARGE_INTEGER interval;
    interval.QuadPart = -ticks;  // negative: relative to now
    if (const DelayExecution delay = FineDelay()) {
        delay(FALSE, &interval);
        return;
    }
    const HANDLE timer = ThreadTimer();
    if (timer != nullptr && ::SetWaitableTimer(timer, &interval, 0, nullptr, nullptr, FALSE)) {
        ::WaitForSingleObject(timer, INFINITE);
        return;
    }
    ::Sleep(static_cast<DWORD>((ticks + 9'999) / 10'000));  // whole milliseconds, rounded up
}

}  // namespace

// The mingw thread library's sleep rounds a gap below a millisecond down to nothing; these
// waits keep the 100 ns units of the system's own.
void SleepUntil(WireClock::time_point wake)
{
    for (auto now = WireClock::now(); now < wake; now = WireClock::now()) {
        // Rounded up, so that the wait never ends before the byte is due.
        Wait(std::chrono::ceil<Ticks>(wake - now).count());
    }
}

}  // namespace tavrin::sim
