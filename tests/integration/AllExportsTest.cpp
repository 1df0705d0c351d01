// The table of every export (ExportTable.h) over the sim backend.
#include "ExportTable.h"
#include "SimMeterFixture.h"

namespace tavrin::integration {
namespace {

// The simulated bus, as the table looks at it.
class SimBench final : public MeterBench {
public:
    std::size_t AdapterCount() const override { return Bus().ListedSerials().size(); }
    std::optional<sim::EepromImage> Eeprom(std::string_view serial) const override
    {
        return Bus().Eeprom(serial);
    }
    std::optional<sim::LineSettings> Line(std::string_view serial) const override
    {
        return Bus().Line(serial);
    }
    unsigned BreaksSent() const override { return Bus().CallCount(sim::DriverOp::SetBreakOn); }
    bool WithMeter(std::string_view serial,
                   const std::function<void(sim::MeterEmulator&)>& action) override
    {
        return Bus().WithMeter(serial, action);
    }

private:
    static sim::SimBus& Bus() { return SimMeterFixture::Bus(); }
};

class AllExportsTest : public SimMeterFixture {};

TEST_F(AllExportsTest, EveryExportGivesTheMetersValue)
{
    SimBench bench;
    ExpectEveryExportGivesTheMetersValue(bench, FirstSerial());
}

}  // namespace
}  // namespace tavrin::integration
