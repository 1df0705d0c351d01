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
    UpdateData();  // the first cycle lists the adapters and opens each meter's link
    TableView last = LookAtTable();
    int quiet = 0;
    while (quiet < kQuietCycles && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kScanPause);
        UpdateData();
        const TableView now = LookAtTable();
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}

void Poll()
{
    UpdateData();
    std::this_thread::sleep_for(kPollPause);
}

bool Settle(uint16_t slot, std::chrono::milliseconds wait)
{
    // Commands queued since the last cycle are not yet written, so no reply is awaited for
    // them; one cycle writes the first, and from then on a reply is awaited until all are done.
    Poll();
    uint16_t serialNumber = 0;
    return Exchange([&] { return RequestSN(slot, &serialNumber) == 1; }, wait);
}

}  // namespace tavrin::cli
