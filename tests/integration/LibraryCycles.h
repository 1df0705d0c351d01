// Driving the shared library's polling cycle from a test, whichever backend reaches the
// meters: the host's part of every integration test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string_view>

namespace tavrin::integration {

// The library picks its driver when the process starts, so only the environment CTest gives
// the test program can have chosen it: TAVRIN_DRIVER must name the driver the test needs, and
// meter names must go to a store of the test's own (StoredNames.h), not the user's settings.
::testing::AssertionResult LoadedWithDriver(std::string_view driver);

// No meter is counted and no slot is active.
bool NoMeterLeft();
// Slots 0 to count-1 are active and exactly count meters are counted.
bool MetersActive(uint16_t count);

// Runs the polling cycle n times.
void Cycles(int n);
// Runs polling cycles until predicate holds; false when it never does.
bool PollUntil(const std::function<bool()>& predicate, int maxCycles = 50);
// The same for a paced wire, where replies take their time: the host's cycle then comes
// every few milliseconds, as a host with a timer would run it.
bool PollPacedUntil(const std::function<bool()>& predicate, int maxCycles = 400);
// Runs polling cycles until a cycle ends with no reply waiting. With a wire whose pace is off
// a meter answers at once, so a reply awaited shows as bytes waiting: when none wait after a
// cycle, every queued command has been sent and answered and nothing is awaited, and a
// synchronous export can start. (A silent meter leaves its command awaited; see
// OutwaitSilence.)
bool Quiet(uint16_t index = 0);
// A command sent to a meter that did not answer is given up after 100 cycles.
void OutwaitSilence();

// A queued export hands out what the previous reply held: call it, let the cycle carry the
// query and decode the answer, and call it again. Returns the second call's result.
int32_t Fresh(const std::function<int32_t()>& call, uint16_t index = 0);

}  // namespace tavrin::integration
