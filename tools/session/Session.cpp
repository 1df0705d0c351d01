#include "session/Session.h"

#include <cstdlib>
#include <thread>

#include "TavrinComm.h"
#include "session/DriverBackend.h"

namespace tavrin::cli {

namespace {

// A command and its reply take some 10 ms at 19200 baud; a shorter pause only spins.
constexpr std::chrono::milliseconds kPollPause{10};
// Cycles with an unchanged table after which the scan counts as finished. Each cycle that
// finds a changed adapter count lists the adapters anew, so a few quiet ones are enough.
constexpr int kQuietCycles = 5;
constexpr std::chrono::milliseconds kScanPause{40};

struct TableView {
    int active = 0;     // slots that DeviceActive() reports
    int connected = 0;  // meters with an open link
    bool operator==(const TableView&) const = default;
};

uint64_t g_cycles = 0;        // UpdateData() calls so far
uint64_t g_tableChanges = 0;  // cycles after which the connected count differed
int32_t g_lastConnected = -1;

// Every polling cycle of the program goes through here, so that the counts hold.
void RunCycle()
{
    UpdateData();
    ++g_cycles;
    const int32_t connected = GetNumDevicesConnected();
    if (g_lastConnected >= 0 && connected != g_lastConnected) {
        ++g_tableChanges;
    }
    g_lastConnected = connected;
}

TableView LookAtTable()
{
    TableView view;
    for (uint16_t slot = 0; slot < 255; ++slot) {
        view.active += DeviceActive(slot) == 1 ? 1 : 0;
    }
    view.connected = GetNumDevicesConnected();
    return view;
}

}  // namespace

void PreferFastTiming()
{
    if (std::getenv("TAVRIN_TIMING") != nullptr) {
        return;
    }
#ifdef _WIN32
    _putenv_s("TAVRIN_TIMING", "fast");
#else
    setenv("TAVRIN_TIMING", "fast", 0);
#endif
}

void FindMeters()
{
    RefuseUnknownDriver();
    const auto deadline = std::chrono::steady_clock::now() + kScanWait;
    RunCycle();  // the first cycle lists the adapters and opens each meter's link
    TableView last = LookAtTable();
    int quiet = 0;
    while (quiet < kQuietCycles && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kScanPause);
        RunCycle();
        const TableView now = LookAtTable();
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}

void Poll()
{
    RunCycle();
    std::this_thread::sleep_for(kPollPause);
}

uint64_t PollingCycles()
{
    return g_cycles;
}

uint64_t TableChanges()
{
    return g_tableChanges;
}

bool Settle(uint16_t slot, std::chrono::milliseconds wait)
{
    // Commands queued since the last cycle are not yet written, so no reply is awaited for
    // them; one cycle writes the first, and from then on a reply is awaited until all are done.
    Poll();
    uint16_t serialNumber = 0;
    return Exchange([&] { return RequestSN(slot, &serialNumber) == 1; }, wait);
}

bool AskFresh(uint16_t slot, const AnsweredRound::Ask& ask, int cyclesFirst,
              std::chrono::milliseconds wait)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wait;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    };
    AnsweredRound round(slot);
    do {
        const uint64_t firstCycle = PollingCycles();
        const uint64_t changes = TableChanges();
        for (int cycle = 0; cycle < cyclesFirst; ++cycle) {
            Poll();
        }
        // Nothing is awaited once the synchronous query goes through: the round asked next is
        // trusted as soon as it is answered.
        if (!Settle(slot, left())) {
            return false;
        }
        round.Restart();
        round.Take(PollingCycles(), ask);
        if (!Settle(slot, left())) {
            return false;
        }
        bool fresh = round.Take(PollingCycles(), ask);
        // The queries the library queued itself in the first cycles went to the same record
        // (no meter left or came in the meantime), ahead of the wavelength query, and none can
        // have been given up.
        if (cyclesFirst > 0) {
            fresh = fresh && TableChanges() == changes &&
                    PollingCycles() - firstCycle <= kMostCyclesBetweenRounds;
        }
        if (fresh) {
            return true;
        }
    } while (Clock::now() < deadline && DeviceActive(slot) == 1);
    return false;
}

}  // namespace tavrin::cli
