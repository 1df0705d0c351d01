// Line assembly, check digits and the reply rules that go beyond storing a field.
#include "fakes/MeterFixture.h"

namespace tavrin {
namespace {

using testing::FrameOf;
using testing::ReplyLine;

// Checks how received bytes become a line and how a line changes the meter's record. ReceiveReply
// gathers bytes in LineBuffer, with LineIndex as the length so far, until a carriage return ends
// the line; it then checks the digits and decodes the text by PendingCode, not by what the text
// looks like. So a test sets the awaited code, puts bytes into the fake adapter and reads. The
// result is 1 once a valid line is complete, even if nothing awaited it, and 0 otherwise.
class ReceptionTest : public testing::OneMeter {
protected:
    // One read of what is waiting, as the polling cycle does it.
    int ReadOnce(size_t bytes)
    {
        // ReceiveReply goes by this count, which DataReady otherwise fills in; setting it by hand
        // lets a test cut a reply at any byte.
        Meter().RxBytesWaiting = static_cast<uint32_t>(bytes);
        return comm.ReceiveReply(0);
    }
};

TEST_F(ReceptionTest, ReplySplitOverThreeReadsIsDispatchedOnceOnTheLast)
{
    Meter().PendingCode = response::OutputPower;
    Adapter().rx = ReplyLine("Pwr=x40490FDB");  // 13 + 2 + 1 + CR = 17 bytes
    EXPECT_EQ(ReadOnce(7), 0);
    EXPECT_EQ(ReadOnce(7), 0);
    // These are the 13 characters of text and the first check digit, so the second split falls
    // between the two digits.
    EXPECT_EQ(Meter().LineIndex, 14);
    EXPECT_EQ(ReadOnce(3), 1);
    // 40490FDB is the bit pattern of the float nearest to pi.
    EXPECT_FLOAT_EQ(Meter().OutputPower, 3.14159265f);
    EXPECT_EQ(Meter().PendingCode, response::None);
    EXPECT_EQ(Meter().LineIndex, 0);
}

// Bytes behind a finished line belong to no awaited reply: the receive queue is emptied when
// the status query counted any, and left alone (no request to the adapter) when it did not.
TEST_F(ReceptionTest, ReceiveQueueIsEmptiedOnlyWhenBytesWaitBehindTheLine)
{
    struct Case {
        const char* name;
        std::string behind;  // what the meter sent after the line
        bool emptied;
    };
    const Case cases[] = {
        {"nothing behind", "", false},
        {"noise in the same read", "zzzzzzzz", true},
        {"noise beyond one read", std::string(70, 'z'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the purges counted below belong to this read alone.
        driver.calls.clear();
        Meter().PendingCode = response::OutputPower;
        Adapter().rx = ReplyLine("Pwr=x40490FDB") + c.behind;
        EXPECT_EQ(ReadOnce(Adapter().rx.size()), 1);
        EXPECT_FLOAT_EQ(Meter().OutputPower, 3.14159265f);
        EXPECT_TRUE(Adapter().rx.empty());  // nothing is left for the next reply to start with
        const auto purges = driver.CallsOf("FT_Purge");
        // Has to stop the test on a mismatch, because back() on an empty vector is undefined.
        ASSERT_EQ(purges.size(), c.emptied ? 1u : 0u);
        if (c.emptied) {
            EXPECT_EQ(purges.back().args, (std::vector<uint64_t>{FT_PURGE_RX}));
        }
    }
}

TEST_F(ReceptionTest, BytesAfterTheCarriageReturnInTheSameChunkAreDiscarded)
{
    Meter().PendingCode = response::Mode;
    // The second text has no carriage return. If it were kept, LineIndex would be 9 instead of 0
    // and the next reply would be joined to it.
    Adapter().rx = ReplyLine("Mod=x0003") + "Mod=x0009";
    EXPECT_EQ(ReadOnce(Adapter().rx.size()), 1);
    EXPECT_EQ(Meter().Mode, 3);
    EXPECT_EQ(Meter().LineIndex, 0);
}

TEST_F(ReceptionTest, CheckDigitsMustBeUppercaseAndRight)
{
    struct Case {
        const char* line;
        bool valid;
    };
    // "@" and the vertical tab (\x0B) are no digits, though their codes would give the
    // right check byte: 16 * 0x40 is 0 modulo 256, and 0x0B is the low digit's value.
    const Case cases[] = {
        {"Irr?0B \r", true}, {"Irr?0b \r", false}, {"Irr?0C \r", false}, {"\r", false},
        {"ab\r", false},     {"Irr?0B\r", false},  {"Irr?@B \r", false}, {"Irr?0\x0B \r", false},
    };
    // In "Irr?0B\r" the extra character is missing: with B taken for it, "?0" stands in the
    // digits' place. "\r" and "ab\r" are too short to hold two digits and that character.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.line)));
        Meter().PendingCode = response::Irradiance;
        Meter().UnexpectedReplyCount = 0;
        Adapter().rx = c.line;
        EXPECT_EQ(ReadOnce(Adapter().rx.size()), c.valid ? 1 : 0);
        if (c.valid) {
            EXPECT_STREQ(Meter().LineBuffer, "Irr?");  // cut before its check digits
            EXPECT_EQ(Meter().PendingCode, response::None);
        } else {
            EXPECT_EQ(Meter().PendingCode,
                      response::Irradiance);  // the reply time-out gives it up later
        }
    }
}

TEST_F(ReceptionTest, ValidLineWithNothingAwaitedIsOnlyCounted)
{
    const float before = Meter().OutputPower;
    // The text looks like a power reply, but none of these codes has a field to fill, so the four
    // lines raise the count to 4 and leave OutputPower alone.
    const uint16_t noCommand[] = {response::None, response::Unused29, response::Unused61,
                                  response::Highest + 1};
    for (uint16_t code : noCommand) {
        Meter().PendingCode = code;
        MeterSends("Pwr=x3F800000");
        // More than the 17 bytes of the line; the read takes what is there.
        EXPECT_EQ(ReadOnce(64), 1);
    }
    EXPECT_EQ(Meter().UnexpectedReplyCount, 4u);
    EXPECT_EQ(Meter().OutputPower, before);
}

TEST_F(ReceptionTest, OverlongLineIsDroppedWholeAndTheNextLineIsRead)
{
    Meter().PendingCode = response::Mode;
    // 101 bytes in all, which two reads of up to 64 cover, carriage return included. That
    // character ends the dropping, so the next line starts afresh.
    Adapter().rx = std::string(100, '7') + "\r";
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(ReadOnce(64), 0);
    }
    EXPECT_EQ(Meter().LineIndex, 0);
    EXPECT_EQ(Meter().Mode, 0);
    // A dropped line is no answer: the code stays, and the next valid line is decoded with it.
    EXPECT_EQ(Meter().PendingCode, response::Mode);

    MeterSends("Mod=x0004");
    EXPECT_EQ(ReadOnce(64), 1);
    EXPECT_EQ(Meter().Mode, 4);
}

TEST_F(ReceptionTest, LineOfSixtyThreeCharactersFits)
{
    Meter().PendingCode = response::Lgc;
    const std::string text = "LGC=" + std::string(55, 'a') + ",ok";  // 62 + 2 + 1 = 65: too long
    MeterSends(text.substr(0, 60));                                  // 60 + 2 + 1 = 63
    // The 63 leave out the carriage return, which only ends the line.
    EXPECT_EQ(ReadOnce(64), 1);
}

TEST_F(ReceptionTest, ReadFailureKeepsThePartialLine)
{
    Meter().PendingCode = response::OutputPower;
    Adapter().rx = "Pwr=x";
    EXPECT_EQ(ReadOnce(5), 0);
    driver.Fail("FT_Read", 0, 1);
    EXPECT_EQ(ReadOnce(5), 0);
    EXPECT_NE(Meter().LinkStatus & link_status::kReadFailed, 0);
    // The five characters of "Pwr=x" are still there for a later read to continue.
    EXPECT_EQ(Meter().LineIndex, 5);
}

TEST_F(ReceptionTest, StoredReadingFormsAndTheEndOfTheLog)
{
    // Three words of four hex digits (1, 2, 3), two floats of eight (3F800000 is 1.0, 40000000 is
    // 2.0) and one byte of two (2A), 30 digits in all.
    const std::string digits =
        "000100020003"
        "3F800000"
        "40000000"
        "2A";
    // Both forms must decode alike, with and without the x.
    for (const std::string& prefix : {std::string("Dat=x"), std::string("Dat=")}) {
        SCOPED_TRACE(prefix);
        // Cleared in each pass, so that the second form has to set the word itself.
        Meter().StoredReadingWords[0] = 0;
        Meter().ReplyOk = 0;
        Meter().PendingCode = response::StoredReading;
        MeterSends(prefix + digits);
        ReadOnce(64);
        EXPECT_EQ(Meter().ReplyOk, 1);
        EXPECT_EQ(Meter().StoredReadingWords[0], 1);
        EXPECT_EQ(Meter().StoredReadingWords[1], 2);
        EXPECT_EQ(Meter().StoredReadingWords[2], 3);
        EXPECT_FLOAT_EQ(Meter().StoredReadingValues[0], 1.0f);
        EXPECT_FLOAT_EQ(Meter().StoredReadingValues[1], 2.0f);
        EXPECT_EQ(Meter().StoredReadingByte, 0x2A);
    }

    Meter().ReplyOk = 0;
    Meter().PendingCode = response::StoredReading;
    MeterSends("End Of Datalog");
    EXPECT_EQ(ReadOnce(64), 1);
    // The line is valid, so the read gives 1, but ReplyOk stays 0; that is what tells the end of
    // the log from a reading, as the words keep their old values.
    EXPECT_EQ(Meter().ReplyOk, 0);
    EXPECT_EQ(Meter().StoredReadingWords[0], 1);
}

TEST_F(ReceptionTest, ErrRefusesOnlyTheCodesThatTestForIt)
{
    // Differs from the 3 in the reply, so a value stored in spite of the Err would show.
    Meter().PGA = 7;
    Meter().PendingCode = response::Pga;
    MeterSends("PGA=x03 Err");
    ReadOnce(64);
    EXPECT_EQ(Meter().PGA, 7);
    EXPECT_EQ(Meter().ReplyOk, 0);

    Meter().PendingCode = response::NumStoredReadings;
    // The same ending on a code that does not test for it: the 9 is stored and the reply counts as
    // good.
    MeterSends("Num=x0009Err");
    ReadOnce(64);
    EXPECT_EQ(Meter().NumStoredReadings, 9);
    EXPECT_EQ(Meter().ReplyOk, 1);
}

TEST_F(ReceptionTest, OneWireBusSecondPairOnlyWhenTheFirstTwoBytesAreSet)
{
    Meter().OneWireBus[2] = 0x11;
    Meter().OneWireBus[3] = 0x22;
    Meter().PendingCode = response::OneWireBus;
    // The first two bytes are 00 and 05. One zero among them is enough for 33 and 44 to be
    // ignored, so the old 11 and 22 stay; the second reply has 01 and 05 and replaces them.
    MeterSends("R1B=x00--05-----------33-44");
    ReadOnce(64);
    EXPECT_EQ(Meter().OneWireBus[1], 0x05);
    EXPECT_EQ(Meter().OneWireBus[2], 0x11);
    EXPECT_EQ(Meter().OneWireBus[3], 0x22);

    Meter().PendingCode = response::OneWireBus;
    MeterSends("R1B=x01--05-----------33-44");
    ReadOnce(64);
    EXPECT_EQ(Meter().OneWireBus[0], 0x01);
    EXPECT_EQ(Meter().OneWireBus[2], 0x33);
    EXPECT_EQ(Meter().OneWireBus[3], 0x44);
}

TEST_F(ReceptionTest, LgcKeepsTheTextAfterTheLastComma)
{
    struct Case {
        const char* reply;
        const char* kept;
    };
    // The rows share one record, so the last one expects the ",x" left by the row before it.
    const Case cases[] = {
        {"LGC=x,Std,LG-5", "LG-5"},
        {"LG 7", "LG 7"},
        {",x", ",x"},      // the first character is never taken for the comma
        {"LGC=a,", ",x"},  // nothing after the comma: the old text stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Meter().PendingCode = response::Lgc;
        MeterSends(c.reply);
        ReadOnce(64);
        EXPECT_STREQ(Meter().LGCText, c.kept);
    }
}

TEST_F(ReceptionTest, RefusedSettingIsQueuedAgainEachTime)
{
    comm.QueueCommand(0, "Con=40", response::SetContrast);
    comm.UpdateData();
    ASSERT_FALSE(Written().empty());
    ASSERT_EQ(Written().back(), FrameOf("Con=40"));
    for (int refusal = 1; refusal <= 2; ++refusal) {
        SCOPED_TRACE(refusal);
        MeterSends("E1");
        comm.UpdateData();  // decodes the refusal and sends the frame again at once
        // One frame from the first sending and one more for each refusal: 2 after the first, 3
        // after the second.
        ASSERT_EQ(Written().size(), static_cast<size_t>(refusal + 1));
        EXPECT_EQ(Written().back(), FrameOf("Con=40"));
        // Sending again also sets the awaited code again, so the meter's next line is taken as the
        // answer to the same setting.
        EXPECT_EQ(Meter().PendingCode, response::SetContrast);
    }
    MeterSends("OK");
    comm.UpdateData();
    EXPECT_EQ(QueuedCount(), 0);
    EXPECT_EQ(Meter().PendingCode, response::None);
}

TEST_F(ReceptionTest, RefusedNumberFormatIsRecorded)
{
    Meter().PendingCode = response::HexMode;
    MeterSends("OK");
    ReadOnce(64);
    EXPECT_EQ(Meter().LinkStatus & link_status::kNumberFormatRefused, 0);
    // The bit was clear just before, so the refusal of this second code must be what sets it.
    Meter().PendingCode = response::DecMode;
    MeterSends("Err");
    ReadOnce(64);
    EXPECT_NE(Meter().LinkStatus & link_status::kNumberFormatRefused, 0);
}

}  // namespace
}  // namespace tavrin
