// A meter pulled out while a synchronous export waits for its reply: the export gives 0, the
// library drops the meter within the next cycles, and the meter plugged in again is found
// and answers as before.
#include <ostream>

#include "SimMeterFixture.h"

namespace tavrin::integration {
namespace {

struct PullPoint {
    const char* name;
    sim::DriverOp op;  // the adapter disappears right after this driver call
};

// Names the row; gtest would otherwise print the struct's bytes, padding included.
void PrintTo(const PullPoint& point, std::ostream* out)
{
    *out << point.name;
}

class PulledMeterTest : public SimMeterFixture, public testing::WithParamInterface<PullPoint> {};

TEST_P(PulledMeterTest, ExportGivesZeroAndAReplugBringsTheMeterBack)
{
    const std::string serial = FirstSerial();
    uint16_t serialNumber = 0;
    ASSERT_TRUE(Quiet());
    ASSERT_EQ(RequestSN(0, &serialNumber), 1);
    ASSERT_EQ(serialNumber, MeterState().serialNumber);

    const uint16_t before = serialNumber;

    ChangeMeter([](sim::MeterEmulator& meter) { meter.State().serialNumber = 777; });
    Bus().PullOnOperation(serial, GetParam().op);
    EXPECT_EQ(RequestSN(0, &serialNumber), 0);
    EXPECT_EQ(serialNumber, before) << "a failed exchange hands out the previous reply's value";
    EXPECT_TRUE(Bus().ListedSerials().empty());

    EXPECT_TRUE(PollUntil([] { return DeviceActive(0) == 0 && GetNumDevicesConnected() == 0; }, 5));
    DeviceInformation info{};
    EXPECT_EQ(GetInformation(0, &info), 0);
    EXPECT_EQ(RequestSN(0, &serialNumber), 0);

    ASSERT_TRUE(Bus().Replug(serial));
    ASSERT_TRUE(PollUntil([] { return DeviceActive(0) == 1 && GetNumDevicesConnected() == 1; }, 5));
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(RequestSN(0, &serialNumber), 1);
    EXPECT_EQ(serialNumber, 777);
}

INSTANTIATE_TEST_SUITE_P(
    MidExchange, PulledMeterTest,
    testing::Values(PullPoint{"AfterTheCommandWasWritten", sim::DriverOp::Write},
                    PullPoint{"AfterTheFirstStatusPoll", sim::DriverOp::GetStatus}),
    [](const testing::TestParamInfo<PullPoint>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin::integration
