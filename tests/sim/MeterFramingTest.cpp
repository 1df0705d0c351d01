// The meter's line discipline: which frames it takes, which it refuses, how it answers.
#include <gtest/gtest.h>

#include "MeterLine.h"
#include "sim/MeterEmulator.h"

namespace tavrin::sim::testing {
namespace {

struct FramingCase {
    const char* name;
    std::string bytes;      // what the host sends
    std::string replyText;  // text of the one reply line expected, "" for no reply
};

// The row's name, also where the test's name shows its parameter.
void PrintTo(const FramingCase& row, std::ostream* out)
{
    *out << row.name;
}

class MeterFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(MeterFraming, AnswersOrRefusesEachFrame)
{
    MeterEmulator meter;
    const std::string reply = meter.Receive(GetParam().bytes);
    // No reply means no bytes at all; ReplyText would report an empty line as a failure, so this
    // case is compared directly.
    if (GetParam().replyText.empty()) {
        EXPECT_EQ(reply, "");
    } else {
        EXPECT_EQ(ReplyText(reply), GetParam().replyText);
    }
}

// 40 is the check pair for "Sta?", and 41 is one off. Lowercase check digits are refused, while
// Hex is taken with or without any. The row with a NUL gives its length, 5, because a string built
// from the bare literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Frames, MeterFraming,
    ::testing::Values(FramingCase{"CheckedFrame", "Sta?40\r", "Sta=x01"},
                      FramingCase{"WrongDigit", "Sta?41\r", "Err"},
                      FramingCase{"LowercaseDigits", "Irr?0b\r", "Err"},
                      FramingCase{"NoDigits", "Sta?\r", "Err"},
                      FramingCase{"TooShortForDigits", "40\r", "Err"},
                      FramingCase{"UnknownCommand", Frame("Foo?"), "Err"},
                      FramingCase{"UnframedHex", "Hex\r", "OK"},
                      FramingCase{"FramedHex", Frame("Hex"), "OK"},
                      FramingCase{"LineFeedIgnored", "Sta?40\r\n", "Sta=x01"},
                      FramingCase{"EmptyLineIgnored", "\r", ""},
                      FramingCase{"OverlongLine", std::string(80, 'A') + "\r", "Err"},
                      FramingCase{"NulInText", Frame(std::string("St\0a?", 5)), "Err"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeterFraming, FrameSplitOverWritesIsAnsweredOnce)
{
    MeterEmulator meter;
    // The pieces join to "Pwr?95" and a carriage return; nothing comes back before the return ends
    // the frame.
    EXPECT_EQ(meter.Receive("Pw"), "");
    EXPECT_EQ(meter.Receive("r?9"), "");
    const std::string reply = meter.Receive("5\r");
    EXPECT_TRUE(ReplyText(reply).starts_with("Pwr=x"));
}

TEST(MeterFraming, TwoFramesInOneWriteGetTwoLinesInOrder)
{
    MeterEmulator meter;
    const std::string replies = meter.Receive(Frame("Sta?") + Frame("Con?"));
    const auto firstEnd = replies.find('\r');
    ASSERT_NE(firstEnd, std::string::npos);
    // ReplyText accepts one line only, so the replies are cut at the first carriage return, which
    // stays with the first piece.
    EXPECT_EQ(ReplyText(replies.substr(0, firstEnd + 1)), "Sta=x01");
    EXPECT_EQ(ReplyText(replies.substr(firstEnd + 1)), "Con=x20");
}

TEST(MeterFraming, OverlongLineDoesNotSpillIntoTheNextFrame)
{
    MeterEmulator meter;
    // The 200 characters get a single "Err", at their carriage return, and leave nothing behind
    // that would spoil the next frame's check digits.
    EXPECT_EQ(ReplyText(meter.Receive(std::string(200, '9') + "\r")), "Err");
    EXPECT_EQ(Ask(meter, "Sta?"), "Sta=x01");
}

TEST(MeterPower, SleepingMeterIgnoresTheLineUntilABreak)
{
    MeterEmulator meter;
    EXPECT_EQ(Ask(meter, "Sleep"), "OK");
    EXPECT_EQ(meter.Receive(Frame("Sta?")), "");
    meter.Receive("Sta");  // half a frame while asleep is not kept either
    // Were "Sta" kept, the next frame would arrive as "StaSta?40" and be refused.
    meter.Break();
    EXPECT_EQ(Ask(meter, "Sta?"), "Sta=x01");
}

TEST(MeterPower, SwitchedOffMeterStaysOffThroughABreakUntilThePowerKey)
{
    MeterEmulator meter;
    EXPECT_EQ(Ask(meter, "Off"), "OK");
    // Unlike Sleep, Off is not ended by a break, so the frame sent after it gets no answer.
    meter.Break();
    EXPECT_EQ(meter.Receive(Frame("Sta?")), "");
    meter.PowerKey();
    EXPECT_EQ(Ask(meter, "Sta?"), "Sta=x01");
}

TEST(MeterPower, BreakDropsAHalfReceivedFrame)
{
    MeterEmulator meter;
    meter.Receive("Garbage");
    meter.Break();
    EXPECT_EQ(Ask(meter, "Sta?"), "Sta=x01");
}

}  // namespace
}  // namespace tavrin::sim::testing
