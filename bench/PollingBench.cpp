// Cost of one polling cycle over idle meters, also through the exports' entry (its lock and
// exception shield), and of receiving and dispatching a reply line with the trace off and on.
#include <benchmark/benchmark.h>

#include "api/Library.h"
#include "fakes/FakeFtDriver.h"
#include "link/CTavrinComm.h"
#include "link/Crc8.h"
#include "link/TraceSink.h"

namespace tavrin {
namespace {

using testing::FakeAdapter;
using testing::FakeFtDriver;

// A table of open, idle meters: nothing waits to be read and nothing is queued.
struct IdleTable {
    explicit IdleTable(int meters)
    {
        driver.recordCalls = false;
        for (int i = 0; i < meters; ++i) {
            driver.Plug(FakeAdapter{"TV" + std::to_string(100000 + i)});
            auto* record = new CFTDIDevice();
            driver.FT_OpenEx(driver.adapters.back().serial.data(), FT_OPEN_BY_SERIAL_NUMBER,
                             &record->Handle);
            record->LinkOpen = 1;
            comm.Devices[i] = record;
            comm.Active[i] = 1;
        }
        comm.AdapterCount = static_cast<uint16_t>(meters);  // the scan finds nothing new
    }
    // Keeps the meters idle: drops the periodic status requests as if answered at once.
    void StayIdle()
    {
        for (int i = 0; i < kSlotCount && comm.Devices[i] != nullptr; ++i) {
            comm.Devices[i]->PendingCode = response::None;
            comm.Devices[i]->QueueReadPos = comm.Devices[i]->QueueWritePos;
        }
    }

    FakeFtDriver driver;
    CTavrinComm comm{driver, [](uint32_t) {}};
};

// A trace sink that drops every line: what the trace costs the library, without the I/O.
class DroppingSink final : public TraceSink {
public:
    void Line(std::string_view text) override { benchmark::DoNotOptimize(text.data()); }
};

void BM_UpdateDataIdle(benchmark::State& state)
{
    IdleTable table(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.comm.UpdateData());
        table.StayIdle();
    }
    state.SetLabel(std::to_string(state.range(0)) + " meters");
}
BENCHMARK(BM_UpdateDataIdle)->Arg(1)->Arg(16)->Arg(254);

// The same cycle the way the UpdateData export runs it: through the entry, which takes the
// library-wide lock (here uncontended) and shields the caller from exceptions.
void BM_UpdateDataIdleThroughEntry(benchmark::State& state)
{
    IdleTable table(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(api::Enter([&] { return table.comm.UpdateData(); }));
        table.StayIdle();
    }
    state.SetLabel(std::to_string(state.range(0)) + " meters");
}
BENCHMARK(BM_UpdateDataIdleThroughEntry)->Arg(1)->Arg(16)->Arg(254);

// The entry alone: lock, call, unlock.
void BM_EntryAlone(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(api::Enter([] { return 1; }));
    }
}
BENCHMARK(BM_EntryAlone);

// Argument 0: the trace off (the default); 1: on, into a sink that drops the lines.
void BM_ReceiveAndDispatchOneLine(benchmark::State& state)
{
    IdleTable table(1);
    DroppingSink sink;
    table.comm.Trace = state.range(0) != 0 ? &sink : nullptr;
    state.SetLabel(state.range(0) != 0 ? "trace on" : "trace off");
    const std::string text = "Fav=x01C2000001400190029E";
    const CheckDigits digits = ToCheckDigits(Crc8(text));
    const std::string line = text + digits.high + digits.low + " \r";
    CFTDIDevice& record = *table.comm.Devices[0];
    for (auto _ : state) {
        table.driver.adapters[0].rx = line;
        record.RxBytesWaiting = static_cast<uint32_t>(line.size());
        record.PendingCode = response::FiveFreqSetPoints;
        benchmark::DoNotOptimize(table.comm.ReceiveReply(0));
    }
}
BENCHMARK(BM_ReceiveAndDispatchOneLine)->Arg(0)->Arg(1);

}  // namespace
}  // namespace tavrin

BENCHMARK_MAIN();
