#include "SimMeterFixture.h"

#include <cstdlib>

namespace tavrin::integration {

namespace {

bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

void SimMeterFixture::SetUp()
{
    // The library chose its driver when the process started; only CTest can have set it.
    const char* driver = std::getenv("TAVRIN_DRIVER");
    ASSERT_TRUE(driver != nullptr && std::string_view(driver) == "sim")
        << "run through CTest, or with TAVRIN_DRIVER=sim and XDG_CONFIG_HOME set";
    ASSERT_TRUE(IsSet("XDG_CONFIG_HOME")) << "meter names must not go to the user's settings";
    Attach("pace=off");
}

void SimMeterFixture::TearDown()
{
    Bus().ClearFaults();
}

void SimMeterFixture::Attach(std::string_view config)
{
    Bus().Configure({});
    ASSERT_TRUE(PollUntil(NoMeterLeft)) << "the library kept a meter of a pulled adapter";

    sim::BusConfig bus = sim::ParseSimConfig(config);
    const auto count = static_cast<uint16_t>(bus.adapters.size());
    m_firstSerial = count > 0 ? bus.adapters.front().serialNumber : std::string();
    Bus().Configure(std::move(bus));
    ASSERT_TRUE(PollUntil([count] { return MetersActive(count); }))
        << "the library did not take in the adapters of " << config;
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
    EXPECT_TRUE(found) << "no meter behind " << SerialOrFirst(serial);
    return state;
}

void SimMeterFixture::ChangeMeter(const std::function<void(sim::MeterEmulator&)>& change,
                                  std::string_view serial)
{
    EXPECT_TRUE(Bus().WithMeter(SerialOrFirst(serial), change));
}

}  // namespace tavrin::integration
