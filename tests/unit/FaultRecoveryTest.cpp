// One failed driver query during the adapter scan must not lose a meter until the adapter
// count next changes: each case is a fault the soak test found, cut down to the one failure
// that caused it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/FakeFtDriver.h"
#include "fakes/MeterFixture.h"
#include "fakes/TableInvariants.h"
#include "link/CTavrinComm.h"

namespace tavrin {
namespace {

using testing::FakeAdapter;
using testing::FakeFtDriver;
using testing::ReplyLine;

class FaultRecoveryTest : public ::testing::Test {
protected:
    int SlotOf(const std::string& serial) const { return testing::SlotOf(comm, serial); }

    // A queued "Tmp?" goes out, the meter answers, and the answer is decoded.
    void ExpectPolledAnswer(uint16_t slot)
    {
        ASSERT_EQ(comm.QueueCommand(slot, "Tmp?", response::Temperature), 1);
        comm.UpdateData();
        FakeAdapter& adapter = *driver.AdapterOf(comm.Devices[slot]->Handle);
        ASSERT_FALSE(adapter.written.empty()) << "the queued frame never went out";
        adapter.rx += ReplyLine("Tmp=x3F800000");
        comm.UpdateData();
        EXPECT_FLOAT_EQ(comm.Devices[slot]->Temperature, 1.0f);
    }

    FakeFtDriver driver;
    CTavrinComm comm{driver, [](uint32_t) {}};
};

// Meter A stays attached while B is pulled, but A's status query fails in the removal pass.
TEST_F(FaultRecoveryTest, MeterDroppedByAFailedStatusQueryIsTakenInAgain)
{
    driver.Plug(FakeAdapter{"TV00000A"});
    const size_t b = driver.Plug(FakeAdapter{"TV00000B"});
    comm.RefreshDevices();
    ASSERT_EQ(SlotOf("TV00000A"), 0);

    driver.Pull(b);
    driver.Fail("FT_GetStatus", 0, 1);  // the first record asked is A's
    comm.RefreshDevices();
    EXPECT_EQ(SlotOf("TV00000A"), -1);
    EXPECT_EQ(SlotOf("TV00000B"), -1);

    comm.RefreshDevices();
    const int slot = SlotOf("TV00000A");
    ASSERT_GE(slot, 0) << "meter A was lost until the adapter count changes";
    EXPECT_EQ(comm.Active[slot], 1);
    ExpectPolledAnswer(static_cast<uint16_t>(slot));
}

// Two meters plugged at once; the serial query for the first listing index fails.
TEST_F(FaultRecoveryTest, MeterWhoseSerialQueryFailedIsTakenInByTheNextPass)
{
    driver.Plug(FakeAdapter{"TV00000A"});
    driver.Plug(FakeAdapter{"TV00000B"});
    driver.Fail("FT_ListDevices", 1, 1);  // the count answers, listing index 0 does not
    comm.RefreshDevices();
    ASSERT_EQ(SlotOf("TV00000A"), -1);
    ASSERT_GE(SlotOf("TV00000B"), 0);

    comm.RefreshDevices();
    const int slot = SlotOf("TV00000A");
    ASSERT_GE(slot, 0) << "meter A was lost until the adapter count changes";
    EXPECT_EQ(comm.AdapterCount, 2);
    ExpectPolledAnswer(static_cast<uint16_t>(slot));

    // Taken in whole: the next cycle lists nothing again.
    const size_t listings = driver.CountOf("FT_ListDevices");
    comm.RefreshDevices();
    EXPECT_EQ(driver.CountOf("FT_ListDevices"), listings + 1);
}

}  // namespace
}  // namespace tavrin
