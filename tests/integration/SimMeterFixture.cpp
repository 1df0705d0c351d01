/*
 * Puts a known set of simulated meters behind the shared library before a test, and gives tests
 * the loops that move the library on by calling UpdateData. Attach empties the bus, polls until no
 * meter is left, plugs in the configured adapters and polls until they are active. It also notes
 * the first adapter's serial number, which MeterState and ChangeMeter fall back on when given
 * none. SetUp checks the environment before Attach, so no meter is plugged in under the wrong
 * driver or store.
 */
#include "SimMeterFixture.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "StoredNames.h"

namespace tavrin::integration {

namespace {

constexpr uint16_t kSlots = 255;
// The polling cycle gives up a command that got no answer after this many cycles.
constexpr int kReplyTimeoutCycles = 100;
constexpr auto kPacedCyclePause = std::chrono::milliseconds(5);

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

}  // namespace

void SimMeterFixture::SetUp()
{
    // The library chose its driver when the process started; only CTest can have set it.
    const char* driver = std::getenv("TAVRIN_DRIVER");
    ASSERT_TRUE(driver != nullptr && std::string_view(driver) == "sim")
        << "run through CTest, or with TAVRIN_DRIVER=sim (and on Linux XDG_CONFIG_HOME) set";
    ASSERT_TRUE(StoreIsTheTestsOwn()) << "meter names must not go to the user's settings";
    Attach("pace=off");
}

void SimMeterFixture::TearDown()
{
    Bus().ClearFaults();
}

void SimMeterFixture::Attach(std::string_view config)
{
    Bus().Configure({});
    // A failed ASSERT leaves Attach but not its caller, so a test that calls Attach itself runs on
    // unless it checks for a fatal failure.
    ASSERT_TRUE(PollUntil(NoMeterLeft)) << "the library kept a meter of a pulled adapter";

    sim::BusConfig bus = sim::ParseSimConfig(config);
    // The count and the first serial number are read here because the configuration is moved into
    // the bus below.
    const auto count = static_cast<uint16_t>(bus.adapters.size());
    m_firstSerial = count > 0 ? bus.adapters.front().serialNumber : std::string();
    Bus().Configure(std::move(bus));
    ASSERT_TRUE(PollUntil([count] {
        for (uint16_t slot = 0; slot < count; ++slot) {
            if (DeviceActive(slot) != 1) {
                return false;
            }
        }
        return GetNumDevicesConnected() == count;
    })) << "the library did not take in the adapters of "
        << config;
}

void SimMeterFixture::Cycles(int n)
{
    for (int i = 0; i < n; ++i) {
        UpdateData();
    }
}

// The predicate is tested before the first cycle and once more after the last: with maxCycles 3
// that is up to four tests around three updates.
bool SimMeterFixture::PollUntil(const std::function<bool()>& predicate, int maxCycles)
{
    for (int i = 0; i < maxCycles; ++i) {
        if (predicate()) {
            return true;
        }
        UpdateData();
    }
    return predicate();
}

bool SimMeterFixture::PollPacedUntil(const std::function<bool()>& predicate, int maxCycles)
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

// Looks at DataReady after an update, so at least one cycle runs; false means that 60 cycles were
// not enough.
bool SimMeterFixture::Quiet(uint16_t index)
{
    constexpr int kMaxCycles = 60;
    for (int i = 0; i < kMaxCycles; ++i) {
        UpdateData();
        if (DataReady(index) == 0) {
            return true;
        }
    }
    return false;
}

void SimMeterFixture::OutwaitSilence()
{
    Cycles(kReplyTimeoutCycles + 10);
    Quiet();
}

int32_t SimMeterFixture::Fresh(const std::function<int32_t()>& call, uint16_t index)
{
    // This result is dropped; the second call comes after the cycles Quiet runs, and its result is
    // returned even when Quiet gave up.
    call();
    Quiet(index);
    return call();
}

std::string SimMeterFixture::SerialOrFirst(std::string_view serial) const
{
    return serial.empty() ? m_firstSerial : std::string(serial);
}

sim::MeterState SimMeterFixture::MeterState(std::string_view serial) const
{
    sim::MeterState state;
    const bool found = Bus().WithMeter(SerialOrFirst(serial),
                                       [&](sim::MeterEmulator& meter) { state = meter.State(); });
    // Not finding the meter is a non-fatal failure, so the caller goes on with a default-built
    // state.
    EXPECT_TRUE(found) << "no meter behind " << SerialOrFirst(serial);
    return state;
}

void SimMeterFixture::ChangeMeter(const std::function<void(sim::MeterEmulator&)>& change,
                                  std::string_view serial)
{
    EXPECT_TRUE(Bus().WithMeter(SerialOrFirst(serial), change));
}

}  // namespace tavrin::integration
