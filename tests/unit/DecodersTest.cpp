// Field decoders over reply texts placed straight into a record's line buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "link/Text.h"
#include "replies/Decoders.h"

namespace tavrin {
namespace {

class DecodersTest : public ::testing::Test {
protected:
    CFTDIDevice& With(const char* text)
    {
        std::memset(record.LineBuffer, 'F', sizeof record.LineBuffer);  // stale bytes behind
        CopyText(record.LineBuffer, text);
        record.NonHexReply = 0;
        return record;
    }
    CFTDIDevice record;
};

TEST_F(DecodersTest, HexStartsBehindXOrEqualsElseAtTheStart)
{
    struct Case {
        const char* text;
        uint8_t offset;
        uint8_t width;
        int32_t value;
        int32_t nonHex;
    };
    const Case cases[] = {
        {"Con=x1F", 0, 2, 31, 0},  // "=x": after the x
        {"Fav=x0101C2", 2, 4, 0x01C2, 0},
        {"Key x0A", 0, 2, 10, 0},                                 // a bare x
        {"Next=x0005", 0, 4, ((61 * 16 + 6) * 16 + 65) * 16, 0},  // "t=x0" after Next's x
        {"1234=5", 0, 4, 0x1234, 0},          // "=" without x: from the start of the text
        {"1234", 0, 4, 0x1234, 1},            // no marker at all
        {"=x12", 0, 0, 0, 0},                 // width 0
        {"=xab", 0, 2, 0x2A * 16 + 0x2B, 0},  // lower case: code minus 55
        {"=x7", 0, 4, 0x7000, 0},             // past the text reads "0", not stale bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecodeHex(With(c.text), c.offset, c.width), c.value);
        EXPECT_EQ(record.NonHexReply, c.nonHex);
    }
}

TEST_F(DecodersTest, Hex32KeepsAllBits)
{
    EXPECT_EQ(static_cast<uint32_t>(DecodeHex32(With("Rad=xFFFFFFFE"))), 0xFFFFFFFEu);
}

TEST_F(DecodersTest, DecimalTakesTwoCharacters)
{
    EXPECT_EQ(DecodeDecimal2(With("Inp=x07")), 7);
    EXPECT_EQ(DecodeDecimal2(With("Inp=x7,")), 7);
    EXPECT_EQ(DecodeDecimal2(With("Inp=xAB")), 0);
    EXPECT_EQ(DecodeDecimal2(With("Inp=x5")), 5);  // the text ends the number
}

TEST_F(DecodersTest, DatePartsStartBehindEqualsOnlyAndNeverFlagNonHex)
{
    CFTDIDevice& r = With("RTD=12/31/10");
    EXPECT_EQ(DecodeDatePart(r, 0), 12);
    EXPECT_EQ(DecodeDatePart(r, 3), 31);
    EXPECT_EQ(DecodeDatePart(r, 6), 10);
    EXPECT_EQ(DecodeDatePart(With("12:05:07"), 3), 5);  // no "=": from the start
    EXPECT_EQ(record.NonHexReply, 0);
}

TEST_F(DecodersTest, FloatTakesUpToEightDigitsMostSignificantFirst)
{
    EXPECT_FLOAT_EQ(DecodeFloat(With("Pwr=x3F800000")), 1.0f);
    EXPECT_FLOAT_EQ(DecodeFloat(With("Pwr=xC2C80000")), -100.0f);
    EXPECT_FLOAT_EQ(DecodeFloat(With("Pwr=x3F800000FFFF")), 1.0f);  // at most 8 digits
    EXPECT_FLOAT_EQ(DecodeFloat(With("Pwr=x3F8")), 1.0f);           // missing digits are 0
    EXPECT_FLOAT_EQ(DecodeFloat(With("Pwr=x")), 0.0f);
    EXPECT_EQ(record.NonHexReply, 0);
    DecodeFloat(With("Pwr=1.25"));  // decimal mode: no x anywhere
    EXPECT_EQ(record.NonHexReply, 1);
}

TEST_F(DecodersTest, FloatAtStartsBehindXOrJustAfterEquals)
{
    EXPECT_FLOAT_EQ(DecodeFloatAt(With("Xfr=x3F800000, 40000000"), 10), 2.0f);
    EXPECT_FLOAT_EQ(DecodeFloatAt(With("Dat=3F800000"), 0), 1.0f);  // just after the "="
    EXPECT_EQ(record.NonHexReply, 0);
}

TEST_F(DecodersTest, TextTakesAtMostTwentyCharacters)
{
    char identity[64];
    DecodeText(With("Who=LED Photavo QX7300 v1.25 extra"), identity);
    EXPECT_STREQ(identity, "LED Photavo QX7300 v");
    DecodeText(With("Who=abcde"), identity);
    EXPECT_STREQ(identity, "abcde");
    DecodeText(With("plain"), identity);
    EXPECT_STREQ(identity, "plain");
    EXPECT_EQ(record.NonHexReply, 1);
}

}  // namespace
}  // namespace tavrin
