// Adapters that come and go while the library runs over the tty backend, which relists sysfs
// only when a tty's device node appears or vanishes (or once per fallback period where no
// watch can be set). A plugged meter is taken in by the next polling cycle, a pulled one
// pruned by it, whatever order the node and the sysfs entry change in.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "LibraryOverTty.h"
#include "fakes/BothTimings.h"

namespace tavrin::test {
namespace {

using namespace std::chrono_literals;

class TtyHotPlugTest : public LibraryOverTty, public ::testing::WithParamInterface<TimingMode> {
protected:
    void SetUp() override { UseTiming(GetParam()); }
};

TEST_P(TtyHotPlugTest, PluggedMeterIsTakenInByTheNextCycle)
{
    comm.UpdateData();
    ASSERT_EQ(comm.ConnectedCount, 0);

    system.Add({.name = "ttyUSB3", .serialNumber = "METER1"});
    comm.UpdateData();
    ASSERT_TRUE(comm.IsActive(0));
    EXPECT_EQ(comm.ConnectedCount, 1);
    ExpectPolledAnswer(0, "ttyUSB3");
}

TEST_P(TtyHotPlugTest, PulledMeterIsPrunedByTheNextCycle)
{
    system.Add({.name = "ttyUSB0", .serialNumber = "METER1"});
    comm.UpdateData();
    ASSERT_EQ(comm.ConnectedCount, 1);

    system.Pull("ttyUSB0");
    comm.UpdateData();
    EXPECT_EQ(comm.Record(0), nullptr);
    EXPECT_EQ(comm.ConnectedCount, 0);
}

TEST_P(TtyHotPlugTest, NodeNobodyMayOpenYetIsListedOnceItOpens)
{
    comm.UpdateData();
    system.Add({.name = "ttyUSB0", .serialNumber = "METER1"});
    system.BlockNode("ttyUSB0");
    comm.UpdateData();
    EXPECT_EQ(comm.Record(0), nullptr) << "taken in before its node could be opened";

    system.RestoreNode("ttyUSB0");
    comm.UpdateData();
    ASSERT_TRUE(comm.IsActive(0));
    EXPECT_EQ(comm.Record(0)->LinkOpen, 1);
}

INSTANTIATE_TEST_SUITE_P(Timings, TtyHotPlugTest,
                         ::testing::Values(TimingMode::Documented, TimingMode::Fast),
                         [](const auto& info) { return testing::TimingName(info.param); });

// ---- Where the system tells less ----

// A clock the test moves, for the fallback period; a base of the fixture, so that it is there
// before the driver that reads it.
struct TestClock {
    std::chrono::steady_clock::time_point now{};

    ListingSeams Seams(bool watchNodes, bool watchEntries)
    {
        ListingSeams seams;
        seams.watchNodes = watchNodes;
        seams.watchEntries = watchEntries;
        seams.now = [this] { return now; };
        return seams;
    }
};

class TtyWithoutNodeEventsTest : protected TestClock, public LibraryOverTty {
protected:
    TtyWithoutNodeEventsTest() : LibraryOverTty(Seams(false, false)) {}
};

TEST_F(TtyWithoutNodeEventsTest, PluggedMeterIsTakenInWithinTheFallbackPeriod)
{
    comm.UpdateData();
    system.Add({.name = "ttyUSB0", .serialNumber = "METER1"});
    now += AdapterListing::kFallbackPeriod - 1ms;
    comm.UpdateData();
    EXPECT_EQ(comm.Record(0), nullptr) << "sysfs was read before the fallback period was over";

    now += 1ms;
    comm.UpdateData();
    ASSERT_TRUE(comm.IsActive(0));
    EXPECT_EQ(comm.Record(0)->LinkOpen, 1);
}

class TtyWithoutEntryEventsTest : protected TestClock, public LibraryOverTty {
protected:
    TtyWithoutEntryEventsTest() : LibraryOverTty(Seams(true, false)) {}
};

// The kernel removes a pulled adapter's node before its sysfs entry, and sysfs tells no
// watcher: the entry is looked at again until it has gone too.
TEST_F(TtyWithoutEntryEventsTest, MeterWhoseNodeGoesBeforeItsEntryIsPruned)
{
    system.Add({.name = "ttyUSB0", .serialNumber = "METER1"});
    comm.UpdateData();
    ASSERT_EQ(comm.ConnectedCount, 1);

    system.RemoveNode("ttyUSB0");
    comm.UpdateData();
    system.RemoveEntry("ttyUSB0");
    system.HangUp("ttyUSB0");
    comm.UpdateData();
    EXPECT_EQ(comm.Record(0), nullptr);
    EXPECT_EQ(comm.ConnectedCount, 0);
}

// A node that stays closed to us (no udev rule gave us its group) is listed all the same once
// the fallback period is over, so that the failure to open it shows.
TEST_F(TtyWithoutEntryEventsTest, NodeThatNeverOpensIsListedAfterTheFallbackPeriod)
{
    comm.UpdateData();
    system.Add({.name = "ttyUSB0", .serialNumber = "METER1"});
    system.BlockNode("ttyUSB0");
    comm.UpdateData();
    EXPECT_EQ(comm.Record(0), nullptr);

    now += AdapterListing::kFallbackPeriod;
    comm.UpdateData();
    ASSERT_NE(comm.Record(0), nullptr);
    EXPECT_EQ(comm.Record(0)->LinkOpen, 0);
}

}  // namespace
}  // namespace tavrin::test
