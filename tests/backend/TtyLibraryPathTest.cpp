// The library over the tty backend: a meter on a pseudo-terminal is found by the scan, opened,
// polled and its reply decoded; an adapter the library turns down is never opened; a pulled
// adapter is pruned by the removal pass.
#include <gtest/gtest.h>

#include "LibraryOverTty.h"

namespace tavrin::test {
namespace {

TEST_F(LibraryOverTty, MeterIsFoundPolledAndItsReplyDecoded)
{
    system.Add({.name = "ttyUSB0", .serialNumber = "METER1"});
    comm.UpdateData();
    ASSERT_TRUE(comm.IsActive(0));
    ASSERT_EQ(comm.Record(0)->LinkOpen, 1);
    EXPECT_EQ(comm.ConnectedCount, 1);
    ExpectPolledAnswer(0, "ttyUSB0");
}

TEST_F(LibraryOverTty, RejectedAdapterIsDroppedWithoutItsNodeOpened)
{
    system.Add({.name = "ttyUSB0", .productId = 0x6001, .serialNumber = "PROG1"});
    OpenWatcher node(system.SlavePath("ttyUSB0"));
    comm.UpdateData();
    EXPECT_FALSE(comm.IsActive(0));
    EXPECT_EQ(comm.Record(0), nullptr);
    EXPECT_FALSE(node.SawOpen());
}

TEST_F(LibraryOverTty, PulledAdapterIsPrunedByTheRemovalPass)
{
    system.Add({.name = "ttyUSB0", .serialNumber = "METER1"});
    system.Add({.name = "ttyUSB1", .serialNumber = "METER2"});
    comm.UpdateData();
    ASSERT_EQ(comm.ConnectedCount, 2);

    system.Pull("ttyUSB0");
    comm.UpdateData();
    EXPECT_EQ(comm.Record(0), nullptr);
    EXPECT_FALSE(comm.IsActive(0));
    ASSERT_TRUE(comm.IsActive(1));
    EXPECT_EQ(comm.Record(1)->LinkOpen, 1);
    EXPECT_EQ(comm.ConnectedCount, 1);
}

}  // namespace
}  // namespace tavrin::test
