// The library over the tty backend: a meter on a pseudo-terminal is found by the scan, opened,
// polled and its reply decoded; an adapter the library turns down is never opened; a pulled
// adapter is pruned by the removal pass.
#include <gtest/gtest.h>

#include <string>

#include "FakeTtySystem.h"
#include "TtyTestHelpers.h"
#include "link/CTavrinComm.h"
#include "link/Crc8.h"

namespace tavrin::test {
namespace {

std::string WithCheckDigits(const std::string& text)
{
    const CheckDigits digits = ToCheckDigits(Crc8(text));
    return text + digits.high + digits.low;
}

class LibraryOverTty : public ::testing::Test {
protected:
    FakeTtySystem system;
    TtyDriver driver{system.Roots()};
    CTavrinComm comm{driver, [](uint32_t) {}};  // the scan's pauses are not waited here
};

TEST_F(LibraryOverTty, MeterIsFoundPolledAndItsReplyDecoded)
{
    system.Add({.name = "ttyUSB0", .serialNumber = "METER1"});
    comm.UpdateData();
    ASSERT_TRUE(comm.IsActive(0));
    ASSERT_EQ(comm.Record(0)->LinkOpen, 1);
    EXPECT_EQ(comm.ConnectedCount, 1);

    ASSERT_EQ(comm.QueueCommand(0, "Pwr?", 2), 1);
    comm.UpdateData();
    const std::string frame = WithCheckDigits("Pwr?") + "\r";
    EXPECT_EQ(ReadFromMaster(system.Master("ttyUSB0"), frame.size()), frame);

    const std::string reply = WithCheckDigits("Pwr=x3F800000") + " \r";
    WriteToMaster(system.Master("ttyUSB0"), reply);
    ASSERT_EQ(WaitForReceived(driver, comm.Record(0)->Handle, reply.size()), reply.size());
    comm.UpdateData();
    EXPECT_FLOAT_EQ(comm.Record(0)->OutputPower, 1.0f);
    EXPECT_EQ(comm.Record(0)->PendingCode, 0);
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

    system.RemoveEntry("ttyUSB0");
    system.RemoveNode("ttyUSB0");
    system.HangUp("ttyUSB0");
    comm.UpdateData();
    EXPECT_EQ(comm.Record(0), nullptr);
    EXPECT_FALSE(comm.IsActive(0));
    ASSERT_TRUE(comm.IsActive(1));
    EXPECT_EQ(comm.Record(1)->LinkOpen, 1);
    EXPECT_EQ(comm.ConnectedCount, 1);
}

}  // namespace
}  // namespace tavrin::test
