#include "SimMeterFixture.h"

namespace tavrin::integration {

void SimMeterFixture::SetUp()
{
    ASSERT_TRUE(LoadedWithDriver("sim"));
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
