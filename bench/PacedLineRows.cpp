// Synchronous exchanges on the simulated line at the meter's pace (19200 baud, 10 bits a byte,
// and the meter's turnaround of about a millisecond), through the library, in the documented
// timing and the fast one, against the wire time of the bytes exchanged: "Num?" and its
// reply, and one reading of the data log ("Dat?" and "Next" with their replies). The adapter's
// chip holds replies as a real one does: the library sets it up (its event character hands a
// reply on as it ends), and one row leaves it as it powered up (a 16 ms latency timer and no
// event character) to show what that costs.
#include <memory>
#include <string>
#include <vector>

#include "ChipAtPowerOn.h"
#include "SpeedRows.h"
#include "WireTime.h"
#include "link/CTavrinComm.h"
#include "link/Framing.h"
#include "replies/Measurements.h"
#include "sim/bus/SimBus.h"
#include "sim/bus/SimConfig.h"
#include "sim/driver/SimDriver.h"
#include "sim/MeterEmulator.h"

namespace tavrin::bench {

namespace {

constexpr const char* kSimSetup = "meters=1;log=500";
constexpr int kDocumentedRuns = 5;
constexpr int kFastRuns = 25;

// The bytes on the wire of the given commands' frames and of the meter's replies to them,
// sent in this order to a meter set up as the benchmark's.
std::size_t WireBytes(const std::vector<const char*>& commands)
{
    sim::MeterEmulator meter(sim::ParseSimConfig(kSimSetup).adapters.at(0).meter);
    std::size_t bytes = 0;
    for (const char* command : commands) {
        const Frame frame = MakeFrame(command);
        bytes += frame.length + meter.Receive(frame.View()).size();
    }
    return bytes;
}

SpeedRow Row(const std::string& what, double measured, std::size_t wireBytes, double target)
{
    return {what,
            measured,
            "ms",
            "wire time of its " + std::to_string(wireBytes) + " bytes",
            WireMilliseconds(wireBytes),
            target,
            0};
}

// How the library finds the adapter's chip.
enum class Chip { SetUp, AtPowerOn };

struct PacedMeter {
    PacedMeter(TimingMode timing, Chip chip)
        : atPowerOn(*simDriver), driver(chip == Chip::SetUp ? *simDriver : atPowerOn)
    {
        sim::SimBus::Instance().Configure(sim::ParseSimConfig(kSimSetup));
        comm.Timing = timing;
        comm.UpdateData();  // takes the meter in
        if (Ready() && chip == Chip::SetUp) {
            // The chip's power-on timer under the library's event character: the reply must
            // not wait for the timer.
            simDriver->FT_SetLatencyTimer(comm.Record(0)->Handle, 16);
        }
    }
    bool Ready() { return comm.IsActive(0) && comm.Record(0)->LinkOpen == 1; }

    std::unique_ptr<FtDriver> simDriver = sim::CreateSimDriver();
    bench::ChipAtPowerOn atPowerOn;
    FtDriver& driver;
    CTavrinComm comm{driver, SleepMilliseconds};
};

struct Timed {
    double exchange = 0;  // ms
    double reading = 0;   // ms
};

Timed Measure(TimingMode timing, int runs, Chip chip = Chip::SetUp)
{
    PacedMeter meter(timing, chip);
    if (!meter.Ready()) {
        return {};
    }
    uint16_t count = 0;
    Timed timed;
    timed.exchange =
        MedianMicroseconds(runs, 1,
                           [&] { measurements::RequestNumStoredReadings(meter.comm, 0, &count); }) /
        1000;
    // "Num?" has put the meter's cursor on its first reading.
    uint16_t words[3] = {};
    float values[2] = {};
    uint8_t channel = 0;
    timed.reading = MedianMicroseconds(runs, 1,
                                       [&] {
                                           measurements::RequestStoredReading(
                                               meter.comm, 0, &words[0], &words[1], &values[0],
                                               &values[1], &channel, &words[2]);
                                           measurements::RequestNextStoredReading(meter.comm, 0);
                                       }) /
                    1000;
    return timed;
}

}  // namespace

std::vector<SpeedRow> PacedLineRows()
{
    const std::size_t exchangeBytes = WireBytes({"Num?"});
    const std::size_t readingBytes = WireBytes({"Num?", "Dat?", "Next"}) - exchangeBytes;
    const Timed documented = Measure(TimingMode::Documented, kDocumentedRuns);
    const Timed fast = Measure(TimingMode::Fast, kFastRuns);
    const Timed powerOn = Measure(TimingMode::Fast, kFastRuns, Chip::AtPowerOn);
    return {
        Row("Synchronous \"Num?\", paced sim, documented timing", documented.exchange,
            exchangeBytes, 0),
        Row("Synchronous \"Num?\", paced sim, fast, chip set up, 16 ms timer", fast.exchange,
            exchangeBytes, 1.2),
        Row("Synchronous \"Num?\", paced sim, fast, chip at power-on (16 ms)", powerOn.exchange,
            exchangeBytes, 0),
        Row("Data-log reading (\"Dat?\", \"Next\"), paced sim, documented", documented.reading,
            readingBytes, 0),
        Row("Data-log reading (\"Dat?\", \"Next\"), paced sim, fast timing", fast.reading,
            readingBytes, 1.3),
    };
}

}  // namespace tavrin::bench
