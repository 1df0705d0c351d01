// The per-meter command queue and its sender.
#include <functional>

#include "fakes/MeterFixture.h"

namespace tavrin {
namespace {

using testing::FrameOf;

// Adds nothing to its base; the separate name groups these tests, and QueueCapacity below builds
// on it to add a parameter.
class CommandQueueTest : public testing::OneMeter {};

// One way of putting a frame into the queue. Wrapping the three calls in one signature lets a
// single test hold them all to the same limit; the int is the call's own result, 1 for taken and 0
// for refused.
struct EnqueueWay {
    const char* name;
    std::function<int(CTavrinComm&)> enqueue;
};

// The row's name, also where the test's name shows its parameter.
void PrintTo(const EnqueueWay& way, std::ostream* out)
{
    *out << way.name;
}

class QueueCapacity : public CommandQueueTest, public ::testing::WithParamInterface<EnqueueWay> {};

// Runs once for each row of EveryWay. Frames 0 to 28 must return 1 and the thirtieth 0, and the
// refused frame must leave the count at 29.
TEST_P(QueueCapacity, HoldsTwentyNineFramesAndTakesOneMoreAfterASend)
{
    for (int i = 0; i < 29; ++i) {
        ASSERT_EQ(GetParam().enqueue(comm), 1) << "frame " << i;
    }
    EXPECT_EQ(GetParam().enqueue(comm), 0);
    EXPECT_EQ(QueuedCount(), 29);

    // No reply is awaited yet, so this call sends at once and frees exactly one place: the next
    // frame is taken and the one after it refused again.
    comm.SendNextQueued(0);
    EXPECT_EQ(GetParam().enqueue(comm), 1);
    EXPECT_EQ(GetParam().enqueue(comm), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, QueueCapacity,
    ::testing::Values(
        EnqueueWay{"QueueCommand",
                   [](CTavrinComm& c) { return c.QueueCommand(0, "Pwr?", response::OutputPower); }},
        EnqueueWay{"EnqueueText",
                   [](CTavrinComm& c) { return c.EnqueueText(0, "Hex\r", response::HexMode); }},
        EnqueueWay{"EnqueueFrame",
                   [](CTavrinComm& c) {
                       const std::string frame = FrameOf("Sta?");
                       return c.EnqueueFrame(0, reinterpret_cast<const uint8_t*>(frame.data()),
                                             frame.size(), response::Status);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandQueueTest, QueueCommandFramesTheText)
{
    // Only the bare text is passed in. QueueCommand adds two characters and a carriage return, so
    // 4 characters become the 7 of the queued frame. The response code is kept beside the frame,
    // for the sender to use later.
    ASSERT_EQ(comm.QueueCommand(0, "Pwr?", response::OutputPower), 1);
    EXPECT_EQ(Queued(0), "Pwr?95\r");
    EXPECT_EQ(Meter().CommandQueue[0].Code, response::OutputPower);
}

TEST_F(CommandQueueTest, EnqueueTextStopsAtItsFirstZeroCharacter)
{
    // The length 8 is given outright so that the view reaches past the zero: four characters, the
    // zero, then "Dec". A view built from the literal alone would end at the zero and the test
    // would prove nothing.
    ASSERT_EQ(comm.EnqueueText(0, std::string_view("Hex\r\0Dec", 8), response::HexMode), 1);
    EXPECT_EQ(Queued(0), "Hex\r");
}

TEST_F(CommandQueueTest, FrameLongerThanAnEntryIsRefusedWhole)
{
    // The two lengths stand on either side of the limit: 19 characters fit an entry, 20 do not. A
    // frame that is too long is refused, never cut.
    const std::string nineteen(19, 'A');
    const std::string twenty(20, 'A');
    EXPECT_EQ(comm.EnqueueText(0, twenty, response::Cla), 0);
    EXPECT_EQ(
        comm.EnqueueFrame(0, reinterpret_cast<const uint8_t*>(twenty.data()), 20, response::Cla),
        0);
    EXPECT_EQ(comm.QueueCommand(0, std::string(17, 'A'), response::Cla),
              0);  // 20 bytes once framed
    EXPECT_EQ(QueuedCount(), 0);
    // The refused frames must have left no trace, so this one lands at position 0.
    EXPECT_EQ(comm.EnqueueText(0, nineteen, response::Cla), 1);
    EXPECT_EQ(Queued(0), nineteen);
}

TEST_F(CommandQueueTest, InactiveSlotQueuesNothing)
{
    // Active is set by hand to show that queueing depends on this flag, even though the fixture's
    // meter still has its record.
    comm.Active[0] = 0;
    EXPECT_EQ(comm.QueueCommand(0, "Pwr?", response::OutputPower), 0);
    comm.Active[0] = 2;  // only exactly 1 means active
    EXPECT_EQ(comm.QueueCommand(0, "Pwr?", response::OutputPower), 0);
    EXPECT_EQ(comm.QueueCommand(300, "Pwr?", response::OutputPower), 0);
    EXPECT_EQ(QueuedCount(), 0);
}

TEST_F(CommandQueueTest, SenderWritesOneFrameAndWaitsForItsReply)
{
    comm.QueueCommand(0, "Pwr?", response::OutputPower);
    comm.QueueCommand(0, "Irr?", response::Irradiance);

    // Sending takes the frame off the queue, copies its response code to PendingCode and starts
    // the countdown at 100.
    comm.SendNextQueued(0);
    EXPECT_EQ(Written(), (std::vector<std::string>{"Pwr?95\r"}));
    EXPECT_EQ(Meter().PendingCode, response::OutputPower);
    EXPECT_EQ(Meter().ReplyWaitCountdown, 100);

    // "Irr?" is still queued, but a pending code holds it back.
    comm.SendNextQueued(0);
    EXPECT_EQ(Written().size(), 1u);  // a reply is still awaited
}

TEST_F(CommandQueueTest, UnansweredCommandBlocksTheQueueForOneHundredCycles)
{
    comm.QueueCommand(0, "Pwr?", response::OutputPower);
    comm.QueueCommand(0, "Irr?", response::Irradiance);
    comm.SendNextQueued(0);
    // No reply is ever fed in, so the countdown set by the first send is all that can release the
    // queue. The loop checks after every call that nothing more was written, so an early release
    // names its cycle.
    for (int cycle = 1; cycle <= 100; ++cycle) {
        comm.SendNextQueued(0);
        ASSERT_EQ(Written().size(), 1u) << "cycle " << cycle;
    }
    comm.SendNextQueued(0);  // the 101st cycle gives up and sends the next frame
    EXPECT_EQ(Written().back(), FrameOf("Irr?"));
    EXPECT_EQ(Meter().PendingCode, response::Irradiance);
}

TEST_F(CommandQueueTest, FrameWhoseWriteFailedIsDroppedAndNothingAwaited)
{
    comm.QueueCommand(0, "Pwr?", response::OutputPower);
    // The arguments let 0 calls through and then fail 1, so the very first write is refused.
    driver.Fail("FT_Write", 0, 1);
    comm.SendNextQueued(0);
    // A frame that was never written can get no reply. Were its code left pending, the queue would
    // stand still for a hundred cycles. The frame is not put back for another try either; the
    // failure shows only in LinkStatus.
    EXPECT_EQ(Meter().PendingCode, response::None);
    EXPECT_EQ(QueuedCount(), 0);
    EXPECT_NE(Meter().LinkStatus & link_status::kWriteFailed, 0);
}

}  // namespace
}  // namespace tavrin
