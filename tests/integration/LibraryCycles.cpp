/*
 * Turns the library's polling cycle into bounded waits for a test, next to checks of the
 * environment and of the active slots. UpdateData carries the traffic, and each wait repeats it
 * for a limited number of cycles, so a silent meter ends the wait instead of hanging the test.
 * Fresh and OutwaitSilence build on Quiet, which watches DataReady.
 */
#include "LibraryCycles.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "StoredNames.h"
#include "TavrinComm.h"

namespace tavrin::integration {

namespace {

constexpr uint16_t kSlots = 255;
// The polling cycle gives up a command that got no answer after this many cycles.
constexpr int kReplyTimeoutCycles = 100;
constexpr auto kPacedCyclePause = std::chrono::milliseconds(5);

}  // namespace

::testing::AssertionResult LoadedWithDriver(std::string_view driver)
{
    const char* chosen = std::getenv("TAVRIN_DRIVER");
    // The null test comes first because a string_view must not be built from a null pointer.
    if (chosen == nullptr || std::string_view(chosen) != driver) {
        return ::testing::AssertionFailure()
               << "run through CTest, or with TAVRIN_DRIVER=" << driver
               << " (and on Linux XDG_CONFIG_HOME) set";
    }
    if (const auto own = StoreIsTheTestsOwn(); !own) {
        return ::testing::AssertionFailure()
               << "meter names must not go to the user's settings: " << own.message();
    }
    return ::testing::AssertionSuccess();
}

bool NoMeterLeft()
{
    if (GetNumDevicesConnected() != 0) {
        return false;
    }
    for (uint16_t slot = 0; slot < kSlots; ++slot) {
        if (DeviceActive(slot) != 0) {
            return false;
        }
    }
    return true;
}

bool MetersActive(uint16_t count)
{
    for (uint16_t slot = 0; slot < count; ++slot) {
        if (DeviceActive(slot) != 1) {
            return false;
        }
    }
    // The total catches a meter beyond the slots checked: with count 1, meters in slots 0 and 3
    // pass the loop but total 2.
    return GetNumDevicesConnected() == count;
}

void Cycles(int n)
{
    for (int i = 0; i < n; ++i) {
        UpdateData();
    }
}

bool PollUntil(const std::function<bool()>& predicate, int maxCycles)
{
    for (int i = 0; i < maxCycles; ++i) {
        if (predicate()) {
            return true;
        }
        UpdateData();
    }
    // The last cycle may have fulfilled the condition: maxCycles 5 means up to 5 cycles and 6
    // predicate calls.
    return predicate();
}

bool PollPacedUntil(const std::function<bool()>& predicate, int maxCycles)
{
    for (int i = 0; i < maxCycles; ++i) {
        if (predicate()) {
            return true;
        }
        UpdateData();
        std::this_thread::sleep_for(kPacedCyclePause);
    }
    return predicate();
}

bool Quiet(uint16_t index)
{
    // Fewer than kReplyTimeoutCycles, so a command just sent to a silent meter gives false here.
    constexpr int kMaxCycles = 60;
    for (int i = 0; i < kMaxCycles; ++i) {
        // The cycle runs before the check, so a command queued just before the call gets its
        // chance to go out.
        UpdateData();
        if (DataReady(index) == 0) {
            return true;
        }
    }
    return false;
}

void OutwaitSilence()
{
    Cycles(kReplyTimeoutCycles + 10);
    Quiet();
}

int32_t Fresh(const std::function<int32_t()>& call, uint16_t index)
{
    // Called for the query it queues; its result may reflect an older reply and is dropped.
    call();
    Quiet(index);
    return call();
}

}  // namespace tavrin::integration
