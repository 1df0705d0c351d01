// A meter's name belongs to its adapter's serial number and lives in the user's settings
// store, so a new record for the same adapter (after it was pulled and plugged in again)
// reads it back from there.
#include "SimMeterFixture.h"
#include "StoredNames.h"

namespace tavrin::integration {
namespace {

class MeterNamesTest : public SimMeterFixture {
protected:
    static std::string Name(uint16_t index)
    {
        char buffer[64] = {};
        EXPECT_EQ(GetDeviceName(index, buffer, sizeof buffer), 1);
        return buffer;
    }
};

TEST_F(MeterNamesTest, NameIsStoredForTheSerialNumberAndSurvivesAReplug)
{
    Attach("meter=NAMED0001;pace=off");
    // An empty name is no name: the meter is called by its serial number.
    ASSERT_EQ(SetDeviceName(0, "", 0), 1);
    EXPECT_EQ(Name(0), "NAMED0001");

    ASSERT_EQ(SetDeviceName(0, "Bench A", 7), 1);
    EXPECT_EQ(Name(0), "Bench A");
    EXPECT_TRUE(StoreHoldsName("NAMED0001", "Bench A"));

    ASSERT_TRUE(Bus().Pull("NAMED0001"));
    ASSERT_TRUE(PollUntil([] { return DeviceActive(0) == 0; }, 5));
    char buffer[32] = {};
    EXPECT_EQ(GetDeviceName(0, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "No Device Found!");

    ASSERT_TRUE(Bus().Replug("NAMED0001"));
    ASSERT_TRUE(PollUntil([] { return DeviceActive(0) == 1; }, 5));
    DeviceInformation info{};
    ASSERT_EQ(GetInformation(0, &info), 1);
    EXPECT_STREQ(info.DeviceName, "") << "a new record has not looked its name up yet";
    EXPECT_EQ(Name(0), "Bench A");
}

}  // namespace
}  // namespace tavrin::integration
