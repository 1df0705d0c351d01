// One "Pwr?" exchange through the library over the ftdi backend, beside the same exchange over
// the tty backend, both on emulated hardware: for ftdi an emulated adapter chip on a umockdev
// USB bus in this process (libusb and libftdi run unchanged; the chip answers their usbdevfs
// requests), for tty a meter on a pseudo-terminal. Neither moves bytes at the wire's 19200
// baud, so the figures are the software's share of an exchange; the ftdi figure includes the
// emulation's own round trips through umockdev, which a real adapter replaces with the USB
// bus's. The chip holds a reply as a real one does: until its event character arrives or its
// latency timer runs out. Three rows: the chip as it powered up (a 16 ms timer, no event
// character: the driver here lacks the two settings, ChipAtPowerOn.h), and as the library sets
// it up (the carriage return as event character) with a 2 ms and a 16 ms timer.
//
// The program restarts itself under umockdev's preload library, as the emulated bus needs.
#include <benchmark/benchmark.h>

#include "ChipAtPowerOn.h"
#include "EmulatedUsbBus.h"
#include "PowerQuery.h"
#include "UnderUmockdev.h"
#include "drivers/ftdi/FtdiDriver.h"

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
