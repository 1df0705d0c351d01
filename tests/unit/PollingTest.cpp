// The polling cycle and the synchronous exchange.
#include "fakes/BothTimings.h"
#include "fakes/MeterFixture.h"
#include "link/Framing.h"

namespace tavrin {
namespace {

using testing::FrameOf;

// Checks the polling cycle, UpdateData, and the blocking exchange, SendAndWait, against a fake
// meter. A cycle decodes a reply that is waiting and sends a queued frame; PendingCode holds the
// code of the reply awaited and returns to None when that wait is over. The tests put reply bytes
// into the fake adapter, run cycles or an exchange, and then look at the frames written, the
// meter's record and the driver's call log.
class PollingTest : public testing::OneMeter {};

TEST(PollingWithoutAdapters, CycleChangesNothing)
{
    testing::FakeFtDriver driver;
    CTavrinComm comm{driver, [](uint32_t) {}};
    EXPECT_EQ(comm.UpdateData(), 1);
    EXPECT_EQ(comm.ConnectedCount, 0);
    for (uint16_t i = 0; i < kSlotCount; ++i) {
        ASSERT_FALSE(comm.IsActive(i));
    }
}

TEST_F(PollingTest, FirstStatusRequestGoesOutOnTheEleventhCycleThenEveryTenth)
{
    std::vector<int> cyclesWithStatus;
    for (int cycle = 1; cycle <= 60; ++cycle) {
        const size_t before = Written().size();
        comm.UpdateData();
        if (Written().size() > before) {
            EXPECT_EQ(Written().back(), "Sta?40\r");
            cyclesWithStatus.push_back(cycle);
            Meter().PendingCode = response::None;  // as if the meter had answered at once
        }
    }
    // Queued on cycles 11, 21, ...; each goes out on the cycle after it was queued.
    EXPECT_EQ(cyclesWithStatus, (std::vector<int>{12, 22, 32, 42, 52}));
}

TEST_F(PollingTest, QueuedCommandIsAnsweredAndDecodedByLaterCycles)
{
    comm.QueueCommand(0, "Pwr?", response::OutputPower);
    comm.UpdateData();
    ASSERT_FALSE(Written().empty());
    EXPECT_EQ(Written().back(), FrameOf("Pwr?"));
    // Sent only after the first cycle has written the request, so the second cycle finds it.
    // 3F800000 is the bit pattern of the float 1.0: sign 0, exponent 127, fraction 0.
    MeterSends("Pwr=x3F800000");
    comm.UpdateData();
    EXPECT_FLOAT_EQ(Meter().OutputPower, 1.0f);
    EXPECT_EQ(Meter().PendingCode, response::None);
}

TEST_F(PollingTest, InactiveOrClosedMeterIsNotPolled)
{
    // Only the open flag is cleared, and that alone must keep the cycle from sending the queued
    // frame or asking for waiting bytes.
    Meter().LinkOpen = 0;
    comm.QueueCommand(0, "Pwr?", response::OutputPower);
    comm.UpdateData();
    EXPECT_TRUE(Written().empty());
    EXPECT_EQ(driver.CountOf("FT_GetStatus"), 0u);
}

TEST_F(PollingTest, StatusPollOfAnInactiveSlotQueuesNothing)
{
    comm.Active[0] = 0;
    comm.QueueStatusPoll(0);
    EXPECT_EQ(QueuedCount(), 0);
    comm.Active[0] = 1;
    comm.QueueStatusPoll(0);
    EXPECT_EQ(Queued(0), "Sta?40\r");
    // The code sits in entry 0, so the refused poll before it took up no place in the queue.
    EXPECT_EQ(Meter().CommandQueue[0].Code, response::Status);
}

// The synchronous exchange gives the same results in both timings; only the documented one
// pauses before it looks for the reply, and only it polls a silent meter 249 times.
class ExchangeTest : public testing::OneMeter, public ::testing::WithParamInterface<TimingMode> {
protected:
    void SetUp() override
    {
        OneMeter::SetUp();
        comm.Timing = GetParam();
    }
    bool Documented() const { return GetParam() == TimingMode::Documented; }
};

TEST_P(ExchangeTest, WritesWaitsAndReturnsTheAcceptance)
{
    // The reply has to wait in the adapter beforehand: SendAndWait returns only with a result, so
    // the test cannot add one in between.
    MeterSends("Num=x0005");
    EXPECT_EQ(comm.SendAndWait(0, FrameOf("Num?"), response::NumStoredReadings), 1);
    EXPECT_EQ(Written(), (std::vector<std::string>{"Num?03\r"}));
    EXPECT_EQ(pauses, Documented() ? std::vector<uint32_t>{100} : std::vector<uint32_t>{});
    EXPECT_EQ(Meter().NumStoredReadings, 5);
    EXPECT_EQ(Meter().PendingCode, response::None);
}

TEST_P(ExchangeTest, RefusedWhileAQueuedCommandAwaitsItsReply)
{
    comm.QueueStatusPoll(0);
    comm.SendNextQueued(0);
    ASSERT_EQ(Meter().PendingCode, response::Status);
    const size_t writes = Written().size();
    // PendingCode can hold only one code, so a second request is refused before anything is
    // written and the first wait stands.
    EXPECT_EQ(comm.SendAndWait(0, FrameOf("PGA?"), response::Pga), 0);
    EXPECT_EQ(Written().size(), writes);
    EXPECT_EQ(Meter().PendingCode, response::Status);
}

TEST_P(ExchangeTest, SilentMeterGivesZero)
{
    EXPECT_EQ(comm.SendAndWait(0, FrameOf("PGA?"), response::Pga), 0);
    if (Documented()) {
        EXPECT_EQ(driver.CountOf("FT_GetStatus"), 249u);
    }
    // A code left here would make the next exchange be refused, as it is while a queued command
    // awaits its reply.
    EXPECT_EQ(Meter().PendingCode, response::None);
}

TEST_P(ExchangeTest, RefusedOrErrReplyGivesZero)
{
    Adapter().rx = "PGA=x01ZZ \r";  // no check digits
    EXPECT_EQ(comm.SendAndWait(0, FrameOf("PGA?"), response::Pga), 0);
    EXPECT_EQ(Meter().PendingCode, response::None);
    // This line has correct check digits; it is its text that makes the exchange fail.
    MeterSends("Err");
    EXPECT_EQ(comm.SendAndWait(0, FrameOf("PGA?"), response::Pga), 0);
    EXPECT_EQ(Meter().PendingCode, response::None);
}

TEST_P(ExchangeTest, OnAPulledAdapterFailsCleanly)
{
    driver.Pull(0);
    EXPECT_EQ(comm.SendAndWait(0, FrameOf("PGA?"), response::Pga), 0);
    EXPECT_EQ(Meter().PendingCode, response::None);
}

INSTANTIATE_TEST_SUITE_P(Timings, ExchangeTest,
                         ::testing::Values(TimingMode::Documented, TimingMode::Fast),
                         [](const auto& info) { return testing::TimingName(info.param); });

TEST_F(PollingTest, DataReadyReportsWaitingBytes)
{
    EXPECT_EQ(comm.DataReady(0), 0);
    Adapter().rx = "abc";
    EXPECT_EQ(comm.DataReady(0), 1);
    EXPECT_EQ(Meter().RxBytesWaiting, 3u);

    // With the log emptied first, the check below shows that an inactive slot is turned away
    // before any driver call, although "abc" is still waiting.
    driver.calls.clear();
    comm.Active[0] = 0;
    EXPECT_EQ(comm.DataReady(0), 0);
    EXPECT_TRUE(driver.calls.empty());
    EXPECT_EQ(comm.DataReady(255), 0);
}

}  // namespace
}  // namespace tavrin
