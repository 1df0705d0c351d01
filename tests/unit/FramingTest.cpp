/*
 * Pins the check-digit function and the frame builder that puts its digits behind a command,
 * against fixed strings and with no driver or meter involved.
 */
#include <gtest/gtest.h>

#include "link/Crc8.h"
#include "link/Framing.h"

namespace tavrin {
namespace {

TEST(Crc8, MatchesTheOneWireCheckValues)
{
    struct Case {
        const char* text;
        uint8_t crc;
    };
    const Case cases[] = {
        {"123456789", 0xA1}, {"Sta?", 0x40}, {"Pwr?", 0x95},        {"", 0x00},
        {"Irr?", 0x0B},      {"Dec", 0x8D},  {"Fav=x0101C2", 0x05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Crc8(c.text), c.crc);
    }
}

TEST(Crc8, StopsAtTheFirstZeroByte)
{
    // The explicit length 9 keeps the zero byte and the junk in the view.
    EXPECT_EQ(Crc8(std::string_view("Sta?\0junk", 9)), Crc8("Sta?"));
}

TEST(Framing, AppendsUppercaseDigitsAndACarriageReturn)
{
    EXPECT_EQ(MakeFrame("Sta?").View(), "Sta?40\r");
    EXPECT_EQ(MakeFrame("Pwr?").View(), "Pwr?95\r");
    EXPECT_EQ(MakeFrame("Mod=3").View(), "Mod=3CC\r");
    // Length 0 is how MakeFrame refuses a text, here one of 29 characters.
    EXPECT_EQ(MakeFrame(std::string(29, 'A')).length, 0u);
}

}  // namespace
}  // namespace tavrin
