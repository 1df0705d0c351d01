// Cost of one polling cycle over idle meters, and of receiving and dispatching a reply line.
#include <benchmark/benchmark.h>

#include "fakes/FakeFtDriver.h"
#include "link/CTavrinComm.h"
#include "link/Crc8.h"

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
    FakeFtDriver driver;
    CTavrinComm comm{driver, [](uint32_t) {}};
};

void BM_UpdateDataIdle(benchmark::State& state)
{
    IdleTable table(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.comm.UpdateData());
        // Keep the meters idle: drop the periodic status requests as if answered at once.
        for (int i = 0; i < state.range(0); ++i) {
            CFTDIDevice* record = table.comm.Devices[i];
            record->PendingCode = 0;
            record->QueueReadPos = record->QueueWritePos;
        }
    }
    state.SetLabel(std::to_string(state.range(0)) + " meters");
}
BENCHMARK(BM_UpdateDataIdle)->Arg(1)->Arg(16)->Arg(254);

void BM_ReceiveAndDispatchOneLine(benchmark::State& state)
{
    IdleTable table(1);
    const std::string text = "Fav=x01C2000001400190029E";
    const CheckDigits digits = ToCheckDigits(Crc8(text));
    const std::string line = text + digits.high + digits.low + " \r";
    CFTDIDevice& record = *table.comm.Devices[0];
    for (auto _ : state) {
        table.driver.adapters[0].rx = line;
        record.RxBytesWaiting = static_cast<uint32_t>(line.size());
        record.PendingCode = 43;
        benchmark::DoNotOptimize(table.comm.ReceiveReply(0));
    }
}
BENCHMARK(BM_ReceiveAndDispatchOneLine);

}  // namespace
}  // namespace tavrin

BENCHMARK_MAIN();
