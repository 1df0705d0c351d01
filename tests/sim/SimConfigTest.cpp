// TAVRIN_SIM: how many meters, their serial numbers and IDs, the wire's pace.
#include <gtest/gtest.h>

#include <ostream>

#include "sim/bus/SimConfig.h"

namespace tavrin::sim {
namespace {

// Checks how ParseSimConfig turns a semicolon-separated text into the adapters of a simulated bus.
// The table-driven suite runs one test body over rows that pair a text with the serials, pacing
// flag and rejected items it must give. Two plain tests then look inside the adapters at what the
// rows leave out: USB IDs, noise seeds, reply mode and data log size.
struct ConfigCase {
    const char* name;
    const char* text;
    std::vector<std::string> serials;
    bool paced;
    std::vector<std::string> skipped;  // items that did not parse, as written
};

// The row's name, also where the test's name shows its parameter.
void PrintTo(const ConfigCase& row, std::ostream* out)
{
    *out << row.name;
}

class SimConfigParsing : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(SimConfigParsing, GivesTheAdaptersInOrder)
{
    SCOPED_TRACE(GetParam().text);
    std::vector<std::string> skipped;
    const BusConfig config = ParseSimConfig(GetParam().text, &skipped);
    std::vector<std::string> serials;
    for (const auto& adapter : config.adapters) {
        serials.push_back(adapter.serialNumber);
    }
    // Comparing whole vectors pins the order and the number of adapters, not just which serials
    // occur.
    EXPECT_EQ(serials, GetParam().serials);
    EXPECT_EQ(config.paced, GetParam().paced);
    EXPECT_EQ(skipped, GetParam().skipped);
}

// With no usable meter item the result is one SIM00001, while an explicit meters=0 gives an empty
// bus. A rejected item leaves the others in force: BadIds drops the five-digit ID but keeps OK1.
// Empty items, as in ";;", are not reported as skipped.
INSTANTIATE_TEST_SUITE_P(
    Texts, SimConfigParsing,
    ::testing::Values(
        ConfigCase{"Empty", "", {"SIM00001"}, true, {}},
        ConfigCase{
            "ThreeUnpaced", "meters=3;pace=off", {"SIM00001", "SIM00002", "SIM00003"}, false, {}},
        ConfigCase{"NoMeter", "meters=0;", {}, true, {}},
        ConfigCase{"NamedWithIds", "meter=AB12;meter=CD34:0403:6001", {"AB12", "CD34"}, true, {}},
        ConfigCase{"NumberedThenNamed", "meters=1;;meter=X9", {"SIM00001", "X9"}, true, {}},
        ConfigCase{"ValuesThatDoNotParse",
                   "meters=many;pace=maybe;junk;meter=",
                   {"SIM00001"},
                   true,
                   {"meters=many", "pace=maybe", "junk", "meter="}},
        ConfigCase{"BadIds", "meter=BAD:12345:1;meter=OK1", {"OK1"}, true, {"meter=BAD:12345:1"}},
        ConfigCase{"SerialWithSpace", "meter=has space", {"SIM00001"}, true, {"meter=has space"}},
        ConfigCase{"TooManyAndUnknownKey",
                   "meters=65;colour=red",
                   {"SIM00001"},
                   true,
                   {"meters=65", "colour=red"}}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

TEST(SimConfig, IdsSeedsAndStartingMode)
{
    const BusConfig config = ParseSimConfig("meter=A:0403:B898;meter=B;seed=10;mode=dec");
    ASSERT_EQ(config.adapters.size(), 2u);
    EXPECT_EQ(config.adapters[0].vendorId, 0x0403);
    EXPECT_EQ(config.adapters[0].productId, 0xB898);
    // The second meter names no IDs, so it gets the default product ID.
    EXPECT_EQ(config.adapters[1].productId, 0xB89C);
    EXPECT_EQ(config.adapters[0].meter.noiseSeed, 10u);
    // The seed counts up by one per adapter, 10 then 11, so the meters' noise differs.
    EXPECT_EQ(config.adapters[1].meter.noiseSeed, 11u);
    EXPECT_FALSE(config.adapters[1].meter.state.hexReplies);
    EXPECT_NE(config.adapters[0].meter.state.serialNumber,
              config.adapters[1].meter.state.serialNumber);
}

TEST(SimConfig, DataLogSizeAtSwitchOn)
{
    struct Case {
        const char* text;
        std::size_t readings;
    };
    // 0 and 500 are accepted; 501 and -1 fall outside and leave the default of 3, as the empty
    // text does.
    for (const Case& c : {Case{"meters=2;log=300", 300}, Case{"log=0", 0}, Case{"log=500", 500},
                          Case{"log=501", 3}, Case{"log=-1", 3}, Case{"", 3}}) {
        SCOPED_TRACE(c.text);
        for (const AdapterSetup& adapter : ParseSimConfig(c.text).adapters) {
            EXPECT_EQ(adapter.meter.storedReadings, c.readings);
        }
    }
}

}  // namespace
}  // namespace tavrin::sim
