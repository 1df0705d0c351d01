// From loading the library (its tty driver made, its table empty) to the first meter active,
// with 16 meters on pseudo-terminals plugged in: the first scan lists every adapter, and the
// documented timing pauses 250 ms before each of its 32 listing indexes.
#include <chrono>
#include <string>

#include "PtyMeters.h"
#include "SpeedRows.h"

namespace tavrin::bench {

namespace {

constexpr int kAdapters = 16;
constexpr int kRuns = 3;
constexpr int kMostCycles = 100;

double MillisecondsToFirstMeter(TimingMode timing)
{
    PtyMeters meters(kAdapters);
    if (!meters.Ready()) {
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    TtyDriver driver(meters.Roots());
    CTavrinComm comm{driver, SleepMilliseconds};
    comm.Timing = timing;
    for (int cycle = 0; cycle < kMostCycles && !comm.IsActive(0); ++cycle) {
        comm.UpdateData();
    }
    if (!comm.IsActive(0) || comm.Record(0)->LinkOpen != 1) {
        return 0;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

std::vector<SpeedRow> FirstMeterRows()
{
    const std::string what =
        "Load to first active meter, tty, " + std::to_string(kAdapters) + " adapters, ";
    return {
        {what + "documented",
         Median(kRuns, [] { return MillisecondsToFirstMeter(TimingMode::Documented); }), "ms", "",
         0, 0, 0},
        {what + "fast", Median(kRuns, [] { return MillisecondsToFirstMeter(TimingMode::Fast); }),
         "ms", "", 0, 0, 100},
    };
}

}  // namespace tavrin::bench
