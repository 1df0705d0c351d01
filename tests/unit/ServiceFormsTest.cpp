// The number forms of the service commands, the fixed-position frame of the set commands and
// the software version read from the identity text: pure functions, as tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "service/NumberForms.h"
#include "link/Framing.h"
#include "service/SoftwareVersion.h"

namespace tavrin::service {
namespace {

using Text = std::optional<std::string>;
// Converts to an empty Text, so a table can list refusals beside expected strings. A case marked
// with it passes only when the function returns no value at all; an empty string would not match.
constexpr std::nullopt_t kRefused = std::nullopt;

// Nothing is refused here: bits above the sixteenth are dropped, so 65541 (0x10005) gives x0005
// and -1, with all bits set, gives the same xFFFF as 65535.
TEST(ServiceFormsTest, Hex16TakesTheLowSixteenBits)
{
    const struct {
        int32_t value;
        const char* form;
    } cases[] = {
        {0, "x0000"},     {365, "x016D"},   {1234, "x04D2"}, {0xABCD, "xABCD"},
        {65535, "xFFFF"}, {65541, "x0005"}, {-1, "xFFFF"},   {0x7FFF0010, "x0010"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Hex16Form(c.value), c.form);
    }
}

// The digits are the float's IEEE 754 bits, not its value in text. For -2.5 the sign bit, the
// exponent of 2 and the fraction of 1.25 make C0200000. Negative zero must keep its sign bit
// although it compares equal to zero, and the smallest denormal must not be flushed to zero.
TEST(ServiceFormsTest, FloatHexIsTheBitPatternMostSignificantByteFirst)
{
    const struct {
        float value;
        const char* form;
    } cases[] = {
        {1.0f, "x3F800000"},
        {-2.5f, "xC0200000"},
        {0.0f, "x00000000"},
        {-0.0f, "x80000000"},
        {-100.0f, "xC2C80000"},
        {std::numeric_limits<float>::denorm_min(), "x00000001"},
        {std::numeric_limits<float>::infinity(), "x7F800000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(FloatHexForm(c.value), c.form);
    }
}

// The digits after the x are decimal: 10 becomes x10, not x0A. The range check comes after the cut
// to the low byte, so 257 passes as 1, while 356 is cut to 100 and -1 to 255, and both are
// refused.
TEST(ServiceFormsTest, TwoDigitFormTakesTheLowByteAndRefusesAboveNinetyNine)
{
    const struct {
        int32_t value;
        Text form;
    } cases[] = {
        {0, "x00"},      {3, "x03"},      {10, "x10"},     {99, "x99"},    {257, "x01"},
        {100, kRefused}, {255, kRefused}, {356, kRefused}, {-1, kRefused}, {0x100 + 99, "x99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TwoDigitForm(c.value), c.form);
    }
}

// Only the range 0 to 99 is checked for each part, not the calendar, so 00/00/00 and 99/99/99 are
// accepted. One part out of range refuses the whole date, and it is judged by its low byte: 257
// passes as 01, 356 fails as 100.
TEST(ServiceFormsTest, DateFormJoinsThreeLowBytesAndRefusesAnyAboveNinetyNine)
{
    const struct {
        int32_t first, second, third;
        Text form;
    } cases[] = {
        {12, 31, 11, "12/31/11"}, {1, 15, 12, "01/15/12"},     {0, 0, 0, "00/00/00"},
        {99, 99, 99, "99/99/99"}, {256 + 1, 2, 3, "01/02/03"}, {100, 1, 1, kRefused},
        {1, 100, 1, kRefused},    {1, 1, 100, kRefused},       {1, 1, 256 + 100, kRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << "/" << c.second << "/" << c.third);
        EXPECT_EQ(DateForm(c.first, c.second, c.third), c.form);
    }
}

// The value is cut to 16 bits first and then must fit four decimal digits, padded with zeros. So
// 65578 gives 0042, whereas 75536 is cut to 10000 and -1 to 65535, both too long.
TEST(ServiceFormsTest, SerialFormTakesTheLowSixteenBitsAndRefusesAboveFourDigits)
{
    const struct {
        int32_t value;
        Text form;
    } cases[] = {
        {0, "0000"},       {42, "0042"},      {9999, "9999"}, {65536 + 42, "0042"},
        {10000, kRefused}, {65535, kRefused}, {-1, kRefused}, {65536 + 10000, kRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SerialForm(c.value), c.form);
    }
}

// Division by ten truncates and never rounds: 369 gives 36. The low 16 bits must not exceed 999,
// or the step would need a third digit; 65941 is cut to 405 and gives 40.
TEST(ServiceFormsTest, WavelengthEntryIsTheTenNanometreStep)
{
    const struct {
        int32_t wavelength;
        Text digits;
    } cases[] = {
        {0, "00"},           {9, "00"},        {320, "32"},       {365, "36"},
        {369, "36"},         {405, "40"},      {750, "75"},       {999, "99"},
        {65536 + 405, "40"}, {1000, kRefused}, {65535, kRefused}, {-1, kRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wavelength);
        EXPECT_EQ(WavelengthEntryDigits(c.wavelength), c.digits);
    }
}

// Each index is cut to its low byte and must then be 0 to 9, so 259 counts as 3 and -1, as 255, is
// refused. The pair 1,2 and 2,1 would expose swapped arguments.
TEST(ServiceFormsTest, GainIndicesAreOneDigitEachInTheOrderGiven)
{
    const struct {
        int32_t first, second;
        Text digits;
    } cases[] = {
        {1, 2, "12"},       {2, 1, "21"},      {0, 0, "00"},      {9, 9, "99"},
        {256 + 3, 4, "34"}, {10, 0, kRefused}, {0, 10, kRefused}, {-1, 0, kRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << "," << c.second);
        EXPECT_EQ(GainIndexDigits(c.first, c.second), c.digits);
    }
}

TEST(ServiceFormsTest, SetFramePutsTheCheckDigitsAtTheNominalLength)
{
    Frame frame;
    // "SHS=" and "x04D2" make exactly the nominal 9 characters, so the check digits take positions
    // 9 and 10 and the carriage return ends a frame of 12.
    ASSERT_TRUE(FrameAtNominalLength("SHS=", "x04D2", 9, frame));
    EXPECT_EQ(frame.View(), "SHS=x04D2D3\r");

    // A text of any other length would put its digits where the meter does not look for them.
    EXPECT_FALSE(FrameAtNominalLength("SHS=", "x04D", 9, frame));
    // The same frame object still held the 12 characters of the successful call, so a length of
    // zero shows that a refusal empties it and leaves no earlier command to be sent.
    EXPECT_EQ(frame.length, 0u);
    EXPECT_FALSE(FrameAtNominalLength("SHS=", "x04D20", 9, frame));
    EXPECT_EQ(frame.length, 0u);
}

// The number after the v is multiplied by 100 and truncated, and 0 stands for any text without a
// readable version. Eight characters can still overflow: 21474836 gives 2147483600, just under the
// 32-bit limit, but 99999999 would give 9999999900 and yields 0. In "dev v3.0" the v that ends
// "dev" is followed by a space, so no number starts there.
TEST(ServiceFormsTest, SoftwareVersionComesFromTheTextAfterTheFirstLowercaseV)
{
    const struct {
        const char* identity;
        int32_t version;
    } cases[] = {
        {"QX7300 v1.25", 125},
        {"QX7300 v2", 200},
        {"QX7300 v1.5b", 150},
        {"QX7300 V1.25", 0},  // uppercase V only
        {"", 0},
        {"QX7300 v1.2345678", 123},  // only 8 characters after the v are read
        {"QX7300 v1.13", 112},       // truncated: 1.13 x 100 is just below 113 in double
        {"v1.5", 150},
        {"dev v3.0", 0},  // the first lowercase v decides
        {"QX7300 v", 0},
        {"QX7300 vabc", 0},
        {"QX7300 v.", 0},
        {"QX7300 v.5", 50},
        {"QX7300 v7.", 700},
        {"QX7300 v-1.5", 0},  // no digits where the number starts
        {"QX7300 v 1.5", 0},
        {"QX7300 v1e5", 100},  // no exponent: reading stops at the e
        {"QX7300 v1.2.3", 120},
        {"QX7300 v21474836", 2147483600},
        {"QX7300 v99999999", 0},  // too large for the 32-bit result
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identity);
        EXPECT_EQ(SoftwareVersionFromIdentity(c.identity), c.version);
    }
}

}  // namespace
}  // namespace tavrin::service
