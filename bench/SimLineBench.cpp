// The simulated line through the library's C interface, as a host program sees it, on Linux
// and on Windows alike (there the sim backend is the d2xx binding over TavrinSim.dll; run it
// under wine): from the first UpdateData to an active meter, and a synchronous "Num?"
// exchange on the paced line in the fast timing (its wall time against the wire time of its
// bytes, and the CPU time of the thread that makes it, which is where the simulated line
// waits: over all the exchanges, as Windows counts thread time in scheduler ticks). The adapter's chip keeps its 16 ms latency timer,
// as from power-on; the library's set-up gives it the event character.
//
//   TAVRIN_DRIVER=sim TAVRIN_TIMING=fast build/normal/bench/bench_sim_line
//   TAVRIN_DRIVER=sim TAVRIN_TIMING=fast /usr/lib/wine/wine64 build/windows-x64/bin/bench_sim_line.exe
#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TavrinComm.h"
#include "link/Crc8.h"
#include "sim/MeterEmulator.h"
#include "sim/bus/SimBus.h"
#include "sim/bus/SimConfig.h"
#include "WireTime.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSimSetup = "meters=1;log=500;latency=16";
constexpr int kBatches = 9;
constexpr int kExchangesPerBatch = 25;
constexpr int kMostCycles = 1000;

// The calling thread's CPU time so far, in milliseconds.
double ThreadCpuMilliseconds()
{
#if defined(_WIN32)
    FILETIME created, ended, kernel, user;
    ::GetThreadTimes(::GetCurrentThread(), &created, &ended, &kernel, &user);
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10'000.0;  // 100 ns units
#else
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
#endif
}

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The bytes on the wire of the "Num?" frame and the meter's reply to it.
std::size_t NumExchangeWireBytes()
{
    tavrin::sim::MeterEmulator meter(tavrin::sim::ParseSimConfig(kSimSetup).adapters.at(0).meter);
    const tavrin::CheckDigits digits = tavrin::ToCheckDigits(tavrin::Crc8("Num?"));
    const std::string frame = std::string("Num?") + digits.high + digits.low + '\r';
    return frame.size() + meter.Receive(frame).size();
}

bool Chosen(const char* name, const char* value)
{
    const char* set = std::getenv(name);
    return set != nullptr && std::strcmp(set, value) == 0;
}

}  // namespace

int main()
{
    if (!Chosen("TAVRIN_DRIVER", "sim") || !Chosen("TAVRIN_TIMING", "fast")) {
        std::fprintf(stderr, "run with TAVRIN_DRIVER=sim and TAVRIN_TIMING=fast\n");
        return 2;
    }
    tavrin::sim::SimBus::Instance().Configure(tavrin::sim::ParseSimConfig(kSimSetup));

    const auto start = Clock::now();
    for (int cycle = 0; cycle < kMostCycles && DeviceActive(0) != 1; ++cycle) {
        UpdateData();
    }
    const double firstActive = MillisecondsSince(start);
    if (DeviceActive(0) != 1) {
        std::fprintf(stderr, "no meter became active\n");
        return 1;
    }

    std::vector<double> walls;
    uint16_t count = 0;
    const double cpuStart = ThreadCpuMilliseconds();
    for (int batch = 0; batch < kBatches; ++batch) {
        const auto wallStart = Clock::now();
        for (int i = 0; i < kExchangesPerBatch; ++i) {
            RequestNumStoredReadings(0, &count);
        }
        walls.push_back(MillisecondsSince(wallStart) / kExchangesPerBatch);
    }
    const double cpu = (ThreadCpuMilliseconds() - cpuStart) / (kBatches * kExchangesPerBatch);
    const std::size_t wireBytes = NumExchangeWireBytes();
    const double wire = tavrin::bench::WireMilliseconds(wireBytes);
    const double exchange = MedianOf(walls);
    std::printf("first active meter after the first UpdateData  %8.2f ms   target <= 10 ms  %s\n",
                firstActive, firstActive <= 10 ? "met" : "MISSED");
    std::printf(
        "fast \"Num?\" exchange, chip's timer 16 ms       %8.2f ms   wire time of its %zu "
        "bytes %.2f ms: %.2fx   target <= 1.2x  %s\n",
        exchange, wireBytes, wire, exchange / wire, exchange <= 1.2 * wire ? "met" : "MISSED");
    std::printf("  CPU per exchange (the calling thread's)        %8.3f ms\n", cpu);
    return 0;
}
