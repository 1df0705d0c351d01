// Talking to meters through the tty backend, over pseudo-terminals laid out as the simulator
// program lays them out (a sysfs-shaped tree, an emulated meter behind each terminal):
// - one "Pwr?" exchange, from queuing the command to the decoded value, through the library;
// - the same exchange written and read with plain termios calls, for comparison;
// - one UpdateData cycle over idle meters.
// A pseudo-terminal moves bytes without the wire's 19200 baud, so these figures are the
// software's share of an exchange; a real line adds about 0.5 ms per 10 characters.
#include <cmath>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "PlainLine.h"
#include "PowerQuery.h"
#include "PtyMeters.h"

namespace tavrin {
namespace {

BENCHMARK(BM_PowerQueryOverTty)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PowerQueryPlainTermios(benchmark::State& state)
{
    PtyMeters meters(1);
    if (!meters.Ready()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    AnsweringMeter answering(meters.Meter(0));
    PlainLine line(meters.Node(0));
    if (!line.Ready()) {
        state.SkipWithError("cannot set the line up");
        return;
    }
    int64_t unsound = 0;
    for (auto _ : state) {
        const float power = line.Query("Pwr?");
        if (std::isnan(power)) {
            ++unsound;
        }
        benchmark::DoNotOptimize(power);
    }
    state.counters["unsound"] = static_cast<double>(unsound);
}
BENCHMARK(BM_PowerQueryPlainTermios)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_UpdateDataIdleTty(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    PtyMeters meters(count);
    if (!meters.Ready()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    LibraryOverTty library(meters);
    if (library.comm.ConnectedCount != count) {
        state.SkipWithError("the library did not open every meter");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(library.comm.UpdateData());
        // Keep the meters idle: the periodic status requests are dropped before they go out,
        // as if answered at once.
        for (int i = 0; i < count; ++i) {
            CFTDIDevice* record = library.comm.Devices[i];
            record->PendingCode = response::None;
            record->QueueReadPos = record->QueueWritePos;
        }
    }
    state.SetLabel(std::to_string(count) + " meters");
}
BENCHMARK(BM_UpdateDataIdleTty)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavrin

BENCHMARK_MAIN();
