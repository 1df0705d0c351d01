// The adapter chip's hold on what the meter sends (sim/bus/ReceiveWire.h), on a clock of the
// test's own: each byte reaches the chip one millisecond after the one before, the first at
// 1 ms. The host sees a byte only once the chip hands it on: when its event character
// arrives, when its latency timer runs out, or when 62 bytes wait.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sim/bus/ReceiveWire.h"

namespace tavrin::sim {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr char kReply[] = "Pwr=01F4AB\r";  // 11 bytes, as the meter ends every line
constexpr std::size_t kReplyBytes = sizeof kReply - 1;

ChipHold Hold(uint8_t latencyMs, bool eventChar)
{
    ChipHold hold;
    hold.latencyTimerMs = latencyMs;
    hold.eventCharEnabled = eventChar;
    hold.eventChar = '\r';
    return hold;
}

struct Look {
    WireClock::duration at;  // since the send
    std::size_t ready;       // bytes the host sees then
};

struct HoldCase {
    const char* name;
    ChipHold hold;
    std::string bytes;
    std::vector<Look> looks;
};

void PrintTo(const HoldCase& row, std::ostream* out)
{
    *out << row.name;
}

class ChipHoldTest : public ::testing::TestWithParam<HoldCase> {};

TEST_P(ChipHoldTest, TheHostSeesBytesOnlyOnceTheChipHandsThemOn)
{
    const HoldCase& row = GetParam();
    const WireClock::time_point start{};
    ReceiveWire wire;
    wire.Send(row.bytes, start, milliseconds(1), 0, &row.hold);
    for (const Look& look : row.looks) {
        SCOPED_TRACE(std::to_string(nanoseconds(look.at).count()) + " ns");
        EXPECT_EQ(wire.Ready(start + look.at), look.ready);
    }
}

const std::string kSixtyThree(63, 'x');
constexpr nanoseconds kJustBefore{1};

INSTANTIATE_TEST_SUITE_P(
    Holds, ChipHoldTest,
    ::testing::Values(
        // From power-on: the whole reply is in the chip after 11 ms, and waits there until the
        // timer that its first byte started runs out.
        HoldCase{"PowerOnTimerHoldsTheWholeReply",
                 Hold(16, false),
                 kReply,
                 {{milliseconds(11), 0},
                  {milliseconds(17) - kJustBefore, 0},
                  {milliseconds(17), kReplyBytes}}},
        // With the carriage return as event character the reply goes on as it completes.
        HoldCase{"EventCharacterHandsOnTheReplyAsItEnds",
                 Hold(16, true),
                 kReply,
                 {{milliseconds(11) - kJustBefore, 0}, {milliseconds(11), kReplyBytes}}},
        // A timer that runs out in the middle hands on what came before; the rest starts a
        // timer of its own.
        HoldCase{"ATimerRunningOutSplitsTheReply",
                 Hold(4, false),
                 kReply,
                 {{milliseconds(5) - kJustBefore, 0},
                  {milliseconds(5), 4},
                  {milliseconds(9), 8},
                  {milliseconds(13), 11}}},
        // 62 bytes fill a packet and go on without waiting for the timer.
        HoldCase{"AFullPacketGoesOnAtOnce",
                 Hold(255, false),
                 kSixtyThree,
                 {{milliseconds(62) - kJustBefore, 0},
                  {milliseconds(62), 62},
                  {milliseconds(63 + 254), 62},
                  {milliseconds(63 + 255), 63}}}),
    [](const ::testing::TestParamInfo<HoldCase>& info) { return info.param.name; });

TEST(ChipHold, TheHeldBytesAndTheNextHandingOnAreWhatAWaitingReadGoesBy)
{
    const WireClock::time_point start{};
    ReceiveWire wire;
    const ChipHold powerOn = Hold(16, false);
    const ChipHold libraryLike = Hold(16, true);
    wire.Send(kReply, start, milliseconds(1), 0, &powerOn);
    EXPECT_EQ(wire.Held(start + milliseconds(11)), kReplyBytes);
    EXPECT_EQ(wire.NextArrival(start), start + milliseconds(17));

    // A second reply after the first was handed on waits for a timer of its own.
    wire.Send(kReply, start + milliseconds(20), milliseconds(1), 0, &libraryLike);
    EXPECT_EQ(wire.Held(start + milliseconds(30)), 10u);
    EXPECT_EQ(wire.NextArrival(start + milliseconds(17)), start + milliseconds(31));
}

// Without pace every byte arrives at once: the event character hands the reply on then, and
// without one the timer still holds it.
TEST(ChipHold, AtOnceBytesWaitForTheTimerUnlessTheEventCharacterCame)
{
    const WireClock::time_point start{};
    const ChipHold powerOn = Hold(16, false);
    const ChipHold libraryLike = Hold(16, true);
    ReceiveWire held;
    held.Send(kReply, start, WireClock::duration::zero(), 0, &powerOn);
    EXPECT_EQ(held.Ready(start), 0u);
    EXPECT_EQ(held.Ready(start + milliseconds(16)), kReplyBytes);
    ReceiveWire quick;
    quick.Send(kReply, start, WireClock::duration::zero(), 0, &libraryLike);
    EXPECT_EQ(quick.Ready(start), kReplyBytes);
    ReceiveWire unheld;
    unheld.Send(kReply, start, WireClock::duration::zero(), 0, nullptr);
    EXPECT_EQ(unheld.Ready(start), kReplyBytes);
}

}  // namespace
}  // namespace tavrin::sim
