// A fixture for tests that drive the shared library over simulated meters. The polling
// helpers (LibraryCycles.h) drive the library's side.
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

#include "LibraryCycles.h"
#include "TavrinComm.h"
#include "sim/bus/SimBus.h"

namespace tavrin::integration {

class SimMeterFixture : public ::testing::Test {
public:
    static sim::SimBus& Bus() { return sim::SimBus::Instance(); }

    // Replaces the simulated adapters with those of config (the TAVRIN_SIM form) and polls
    // until the library has taken every one of them in, in slots 0, 1, ...
    void Attach(std::string_view config);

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
