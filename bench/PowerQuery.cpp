#include "PowerQuery.h"

#include <cmath>
#include <limits>

#include "PtyMeters.h"

namespace tavrin {

void RunPowerQueries(benchmark::State& state, CTavrinComm& comm, FtDriver& driver)
{
    CFTDIDevice* record = comm.Record(0);
    if (record == nullptr || record->LinkOpen == 0) {
        state.SkipWithError("the library did not open the meter");
        return;
    }
    // One polling cycle without the periodic "Sta?" that would share the line.
    auto cycle = [&] {
        record->StatusPollCountdown = 1;
        comm.UpdateData();
    };
    int64_t givenUp = 0;
    for (auto _ : state) {
        record->OutputPower = std::numeric_limits<float>::quiet_NaN();
        comm.QueueCommand(0, "Pwr?", response::OutputPower);
        // The reply wait of the library counts cycles, not time, so the first bytes are
        // waited for with the status query the cycle itself makes before the cycles that
        // read them run.
        cycle();
        DWORD rx = 0;
        DWORD tx = 0;
        DWORD event = 0;
        while (driver.FT_GetStatus(record->Handle, &rx, &tx, &event) == FT_OK && rx == 0 &&
               event == 0) {
        }
        while (std::isnan(record->OutputPower) && record->PendingCode == response::OutputPower) {
            cycle();
        }
        if (std::isnan(record->OutputPower)) {
            ++givenUp;
        }
        benchmark::DoNotOptimize(record->OutputPower);
    }
    state.counters["given_up"] = static_cast<double>(givenUp);
}

void BM_PowerQueryOverTty(benchmark::State& state)
{
    PtyMeters meters(1);
    if (!meters.Ready()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    AnsweringMeter answering(meters.Meter(0));
    LibraryOverTty library(meters);
    RunPowerQueries(state, library.comm, library.driver);
}

}  // namespace tavrin
