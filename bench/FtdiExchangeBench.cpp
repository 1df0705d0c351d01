// One "Pwr?" exchange through the library over the ftdi backend, beside the same exchange over
// the tty backend, both on emulated hardware: for ftdi an emulated adapter chip on a umockdev
// USB bus in this process (libusb and libftdi run unchanged; the chip answers their usbdevfs
// requests), for tty a meter on a pseudo-terminal. Neither moves bytes at the wire's 19200
// baud, so the figures are the software's share of an exchange; the ftdi figure includes the
// emulation's own round trips through umockdev, which a real adapter replaces with the USB
// bus's. The chip holds a reply as a real one does: until its event character arrives or its
// latency timer runs out. Three rows: the chip as it powered up (a 16 ms timer, no event
// character: the driver here lacks the two settings, ChipAtPowerOn.h), and as the library sets
// it up (the carriage return as event character) with a 2 ms and a 16 ms timer. A fourth row
// runs the chip at the meter's pace (19200 baud) with its 16 ms timer under the library's
// set-up: a fast synchronous "Num?" against the wire time of its bytes.
//
// The program restarts itself under umockdev's preload library, as the emulated bus needs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ChipAtPowerOn.h"
#include "EmulatedUsbBus.h"
#include "PowerQuery.h"
#include "UnderUmockdev.h"
#include "WireTime.h"
#include "drivers/ftdi/FtdiDriver.h"
#include "link/Framing.h"
#include "replies/Measurements.h"
#include "sim/MeterEmulator.h"

namespace tavrin {
namespace {

// The argument: 0 for the chip at power-on, else the latency timer under the library's set-up.
void BM_PowerQueryOverFtdi(benchmark::State& state)
{
    const auto timerMs = static_cast<uint8_t>(state.range(0));
    ftdi_chip::EmulatedUsbBus bus;
    ftdi_chip::ChipSetup chip;
    chip.adapter.serialNumber = "NV000001";
    if (!bus.Plug(chip)) {
        state.SkipWithError("the emulated bus took no chip");
        return;
    }
    ftdi::FtdiDriver ftdiDriver;
    bench::ChipAtPowerOn atPowerOn(ftdiDriver);
    FtDriver& driver = timerMs == 0 ? static_cast<FtDriver&>(atPowerOn) : ftdiDriver;
    CTavrinComm comm{driver, [](uint32_t) {}};  // the scan's settling pauses are not waited
    comm.UpdateData();                          // the first scan opens the meter
    if (timerMs != 0 && comm.Record(0) != nullptr) {
        ftdiDriver.FT_SetLatencyTimer(comm.Record(0)->Handle, timerMs);
    }
    RunPowerQueries(state, comm, driver);
}
BENCHMARK(BM_PowerQueryOverFtdi)
    ->ArgName("set_up_timer_ms")
    ->Arg(0)
    ->Arg(2)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_PowerQueryOverTty)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A fast synchronous "Num?" with the chip paced as the meter's wire, its timer at 16 ms under
// the library's event character; wire_ms is the time of the exchange's bytes on the wire and
// of_wire the exchange's median over it (the target is at most 1.2).
void BM_NumExchangeOverPacedFtdi(benchmark::State& state)
{
    ftdi_chip::EmulatedUsbBus bus;
    ftdi_chip::ChipSetup chip;
    chip.adapter.serialNumber = "NV000001";
    chip.paced = true;
    if (!bus.Plug(chip)) {
        state.SkipWithError("the emulated bus took no chip");
        return;
    }
    ftdi::FtdiDriver driver;
    CTavrinComm comm{driver, [](uint32_t) {}};
    comm.Timing = TimingMode::Fast;
    comm.UpdateData();
    CFTDIDevice* record = comm.Record(0);
    if (record == nullptr || record->LinkOpen == 0) {
        state.SkipWithError("the library did not open the meter");
        return;
    }
    driver.FT_SetLatencyTimer(record->Handle, 16);
    sim::MeterEmulator meter(chip.adapter.meter);
    const Frame frame = MakeFrame("Num?");
    const std::size_t wireBytes = frame.length + meter.Receive(frame.View()).size();
    std::vector<double> milliseconds;
    uint16_t count = 0;
    int64_t failed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        failed += measurements::RequestNumStoredReadings(comm, 0, &count) == 1 ? 0 : 1;
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    const double wireMs = bench::WireMilliseconds(wireBytes);
    state.counters["wire_ms"] = wireMs;
    state.counters["median_ms"] = milliseconds.empty() ? 0 : milliseconds[milliseconds.size() / 2];
    state.counters["of_wire"] = state.counters["median_ms"] / wireMs;
    state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_NumExchangeOverPacedFtdi)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(40);

}  // namespace
}  // namespace tavrin

int main(int argc, char** argv)
{
    tavrin::ftdi_chip::RestartUnderUmockdevIfNeeded(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
