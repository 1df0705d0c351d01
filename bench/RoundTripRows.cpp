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

double LibraryRoundTripMicroseconds()
{
    PtyMeters meters(1);
    if (!meters.Ready()) {
        return 0;
    }
    AnsweringMeter answering(meters.Meter(0));
    LibraryOverTty library(meters);
    CTavrinComm& comm = library.comm;
    CFTDIDevice* record = comm.Record(0);
    if (record == nullptr || record->LinkOpen == 0) {
        return 0;
    }
    return MedianMicroseconds(
        kBatches, kRoundTrips,
        [&] {
            record->OutputPower = std::numeric_limits<float>::quiet_NaN();
            comm.QueueCommand(0, "Pwr?", response::OutputPower);
            for (int cycle = 0; cycle < kMostCycles; ++cycle) {
                record->StatusPollCountdown = 1;  // no "Sta?" sharing the line
                comm.UpdateData();
                if (!std::isnan(record->OutputPower)) {
                    return;
                }
                std::this_thread::sleep_for(kPollEvery);
            }
        },
        Clock::ThreadCpu);
}

double PlainRoundTripMicroseconds()
{
    PtyMeters meters(1);
    if (!meters.Ready()) {
        return 0;
    }
    AnsweringMeter answering(meters.Meter(0));
    PlainLine line(meters.Node(0));
    if (!line.Ready()) {
        return 0;
    }
    return MedianMicroseconds(
        kBatches, kRoundTrips, [&] { line.QueryPolledEvery("Pwr?", kPollEvery); },
        Clock::ThreadCpu);
}

}  // namespace

std::vector<SpeedRow> RoundTripRows()
{
    return {{"Queued \"Pwr?\" round trip, tty, host CPU, polled every 1 ms",
             LibraryRoundTripMicroseconds(), "us", "plain termios, read every 1 ms",
             PlainRoundTripMicroseconds(), 2, 0}};
}

}  // namespace tavrin::bench
