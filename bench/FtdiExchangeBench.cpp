// One "Pwr?" exchange through the library over the ftdi backend, beside the same exchange over
// the tty backend, both on emulated hardware: for ftdi an emulated adapter chip on a umockdev
// USB bus in this process (libusb and libftdi run unchanged; the chip answers their usbdevfs
// requests), for tty a meter on a pseudo-terminal. Neither moves bytes at the wire's 19200
// baud, so the figures are the software's share of an exchange; the ftdi figure includes the
// emulation's own round trips through umockdev, which a real adapter replaces with the USB
// bus's (the chip answers within its latency timer, which the backend sets to 2 ms).
//
// The program restarts itself under umockdev's preload library, as the emulated bus needs.
#include <benchmark/benchmark.h>

#include "EmulatedUsbBus.h"
#include "PowerQuery.h"
#include "UnderUmockdev.h"
#include "drivers/ftdi/FtdiDriver.h"

namespace tavrin {
namespace {

void BM_PowerQueryOverFtdi(benchmark::State& state)
{
    ftdi_chip::EmulatedUsbBus bus;
    ftdi_chip::ChipSetup chip;
    chip.adapter.serialNumber = "NV000001";
    if (!bus.Plug(chip)) {
        state.SkipWithError("the emulated bus took no chip");
        return;
    }
    ftdi::FtdiDriver driver;
    CTavrinComm comm{driver, [](uint32_t) {}};  // the scan's settling pauses are not waited
    comm.UpdateData();                          // the first scan opens the meter
    RunPowerQueries(state, comm, driver);
}
BENCHMARK(BM_PowerQueryOverFtdi)->Unit(benchmark::kMicrosecond)->UseRealTime();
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
