// A fixture for tests that drive the shared library over simulated meters.
//
// Every test in the binary shares one loaded library (it is built when the process starts),
// and the library's table of meters follows the simulated bus only through its polling
// cycle. So each test starts by taking every adapter away, polling until the library has
// dropped its meters, then plugging the test's own adapters and polling until they are
// active. A test never sees a meter record left over from the one before.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "TavrinComm.h"
#include "bus/SimBus.h"

namespace tavrin::integration {

class SimMeterFixture : public ::testing::Test {
public:
    static sim::SimBus& Bus() { return sim::SimBus::Instance(); }

    // Replaces the simulated adapters with those of config (the TAVRIN_SIM form) and polls
    // until the library has taken every one of them in, in slots 0, 1, ...
    void Attach(std::string_view config);

    // Runs the polling cycle n times.
    static void Cycles(int n);
    // Runs polling cycles until predicate holds; false when it never does.
    static bool PollUntil(const std::function<bool()>& predicate, int maxCycles = 50);
    // The same for the paced wire, where replies take their time: the host's cycle then
    // comes every few milliseconds, as a host with a timer would run it.
    static bool PollPacedUntil(const std::function<bool()>& predicate, int maxCycles = 400);
    // Runs polling cycles until a cycle ends with no reply waiting. With the pace off a
    // meter answers at once, so a reply awaited shows as bytes waiting: when none wait after
    // a cycle, every queued command has been sent and answered and nothing is awaited, and a
    // synchronous export can start. (A silent meter leaves its command awaited; see
    // OutwaitSilence.)
    static bool Quiet(uint16_t index = 0);
    // A command sent to a meter that did not answer is given up after 100 cycles.
    static void OutwaitSilence();

    // A queued export hands out what the previous reply held: call it, let the cycle carry
    // the query and decode the answer, and call it again. Returns the second call's result.
    static int32_t Fresh(const std::function<int32_t()>& call, uint16_t index = 0);

protected:
    void SetUp() override;
    void TearDown() override;

    // The meter behind the adapter with the given serial number (default: the first one).
    sim::MeterState MeterState(std::string_view serial = {}) const;
    void ChangeMeter(const std::function<void(sim::MeterEmulator&)>& change,
                     std::string_view serial = {});

    std::string FirstSerial() const { return m_firstSerial; }

private:
    std::string SerialOrFirst(std::string_view serial) const;

    std::string m_firstSerial;
};

}  // namespace tavrin::integration
