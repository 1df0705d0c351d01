// The table of every export (ExportTable.h) over the sim backend, and the same table when the
// adapter driver throws from every operation: only the sim driver can be made to.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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

// The binary runs in both timings. In the fast one each row runs on its own, from a meter just
// attached (the fixture's), so that a failing row neither hides the rows after it nor hands
// them a meter left in another state. In the documented one every attach waits out the real
// scan pauses (half a second a row), so there the rows run in order on one meter.
bool FastTiming()
{
    const char* timing = std::getenv("TAVRIN_TIMING");
    return timing != nullptr && std::string_view(timing) == "fast";
}

TEST_F(AllExportsTest, EveryExportGivesTheMetersValue)
{
    if (FastTiming()) {
        GTEST_SKIP() << "each row runs on its own (EachExport)";
    }
    SimBench bench;
    ExpectEveryExportGivesTheMetersValue(bench, FirstSerial());
}

class EachExport : public SimMeterFixture, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        if (!FastTiming()) {
            GTEST_SKIP() << "the rows run in order (EveryExportGivesTheMetersValue)";
        }
        SimMeterFixture::SetUp();
    }
};

TEST_P(EachExport, GivesTheMetersValue)
{
    SimBench bench;
    const ExportTable table(bench, FirstSerial());
    const auto& rows = table.Rows();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const ExportRow& r) { return r.name == GetParam(); });
    ASSERT_NE(row, rows.end()) << "no row for " << GetParam();
    ASSERT_TRUE(Quiet());
    row->exercise();
}

INSTANTIATE_TEST_SUITE_P(AllExports, EachExport, ::testing::ValuesIn(ExportNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

// On Windows the sim backend's driver operations are TavrinSim.dll's exports, which turn a
// throw into FT_OTHER_ERROR, since no exception may cross a DLL's edge: there the library
// meets a driver that fails every operation, and answers as it does to failures.
#if defined(_WIN32)
constexpr bool kDriverThrowsReachTheLibrary = false;
#else
constexpr bool kDriverThrowsReachTheLibrary = true;
#endif

// A driver that throws from every operation: no exception reaches the caller (it would end
// this process). Each export that reached the driver gives its failure result and leaves its
// outputs untouched; the others never needed the driver (values from the record, commands
// queued). Once the driver behaves again, so does the library: it takes a meter in and
// exchanges with it.
TEST_F(AllExportsTest, EveryExportFailsSafelyWhenTheDriverThrows)
{
    SimBench bench;
    const ExportTable table(bench, FirstSerial());
    ExpectOneRowPerExport(table.Rows());
    ASSERT_TRUE(Quiet());
    Bus().ThrowFromDriver();
    std::set<std::string> reachedDriver;
    for (const ExportRow& row : table.Rows()) {
        SCOPED_TRACE(row.name);
        MarkedOutputs outputs;
        const std::vector<unsigned char> before = outputs.Bytes();
        const unsigned throwsBefore = Bus().DriverThrowCount();
        const int32_t result = row.once(outputs);
        if (Bus().DriverThrowCount() == throwsBefore) {
            continue;
        }
        reachedDriver.insert(row.name);
        if (kDriverThrowsReachTheLibrary) {
            EXPECT_EQ(result, row.failure);
            EXPECT_TRUE(outputs.Bytes() == before) << "an output was written";
        }
    }
    // Every polling cycle lists the adapters, and the synchronous exports write at once.
    for (const char* name : {"UpdateData", "DataReady", "RequestSN", "SendPWD", "CyclePort"}) {
        EXPECT_TRUE(reachedDriver.contains(name)) << name;
    }

    // The commands queued meanwhile (among them "Off") are dropped with the meter's record.
    Bus().ClearFaults();
    Attach("pace=off");
    uint16_t serialNumber = 0;
    EXPECT_EQ(RequestSN(0, &serialNumber), 1);
    EXPECT_EQ(serialNumber, MeterState().serialNumber);
}

}  // namespace
}  // namespace tavrin::integration
