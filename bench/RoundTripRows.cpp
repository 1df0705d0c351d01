// The CPU time a host spends on one queued "Pwr?" round trip over the tty backend, polling
// every millisecond, against the same round trip written and read with plain termios calls
// and looked for every millisecond. The meter answers on its own thread, whose time is not
// counted: only the host's thread is.
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "PlainLine.h"
#include "PtyMeters.h"
#include "SpeedRows.h"

namespace tavrin::bench {

namespace {

using namespace std::chrono_literals;

constexpr int kBatches = 7;
constexpr int kRoundTrips = 100;
constexpr auto kPollEvery = 1ms;
constexpr int kMostCycles = 1000;

}  // namespace

std::vector<SpeedRow> RoundTripRows()
{
    PtyMeters libraryMeters(1);
    PtyMeters plainMeters(1);
    if (!libraryMeters.Ready() || !plainMeters.Ready()) {
        return {};
    }
    AnsweringMeter libraryMeter(libraryMeters.Meter(0));
    AnsweringMeter plainMeter(plainMeters.Meter(0));
    LibraryOverTty library(libraryMeters);
    CTavrinComm& comm = library.comm;
    CFTDIDevice* record = comm.Record(0);
    PlainLine line(plainMeters.Node(0));
    if (record == nullptr || record->LinkOpen == 0 || !line.Ready()) {
        return {};
    }
    const auto libraryRoundTrip = [&] {
        record->OutputPower = std::numeric_limits<float>::quiet_NaN();
        comm.QueueCommand(0, "Pwr?", response::OutputPower);
        for (int cycle = 0; cycle < kMostCycles; ++cycle) {
            comm.UpdateData();
            if (!std::isnan(record->OutputPower)) {
                return;
            }
            std::this_thread::sleep_for(kPollEvery);
        }
    };
    const auto plainRoundTrip = [&] { line.QueryPolledEvery("Pwr?", kPollEvery); };
    const MedianPair cpu = InterleavedMedianMicroseconds(
        kBatches, kRoundTrips, libraryRoundTrip, kRoundTrips, plainRoundTrip, Clock::ThreadCpu);
    return {{"Queued \"Pwr?\" round trip, tty, host CPU, polled every 1 ms, with \"Sta?\"",
             cpu.figure, "us", "plain termios, read every 1 ms, interleaved", cpu.reference, 1.5,
             0}};
}

}  // namespace tavrin::bench
