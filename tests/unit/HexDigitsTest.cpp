// Hexadecimal digits as the library, the emulator and the backends read and write them.
#include <gtest/gtest.h>

#include <optional>

#include "link/HexDigits.h"

namespace tavrin {
namespace {

TEST(HexDigits, ReadOneToEightDigitsAndNothingElse)
{
    struct Case {
        const char* text;
        HexLetters letters;
        std::optional<uint32_t> value;
    };
    constexpr auto kAny = HexLetters::AnyCase;
    constexpr auto kUpper = HexLetters::UpperOnly;
    // Eight digits fill 32 bits, so a ninth is refused and not truncated. The last rows refuse
    // what a general number parser may skip: a blank, a sign or an x before the digits.
    const Case cases[] = {
        {"0", kAny, 0u},
        {"9aF", kAny, 0x9AFu},
        {"FFFFFFFF", kAny, 0xFFFFFFFFu},
        {"9AF", kUpper, 0x9AFu},
        {"9aF", kUpper, std::nullopt},
        {"", kAny, std::nullopt},
        {"123456789", kAny, std::nullopt},
        {"1G", kAny, std::nullopt},
        {" 1", kAny, std::nullopt},
        {"+1", kAny, std::nullopt},
        {"x1", kAny, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHexDigits(c.text, c.letters), c.value);
    }
}

TEST(HexDigits, WriteTheLowNibblesInUpperCase)
{
    // 365 is 0x16D, so a width of four adds one leading zero.
    EXPECT_EQ(HexDigits(365, 4), "016D");
    // Two digits keep the low byte: 0xABC loses its A and no error is raised.
    EXPECT_EQ(HexDigits(0xABC, 2), "BC");
    EXPECT_EQ(HexDigits(0xFFFFFFFF, 8), "FFFFFFFF");
}

}  // namespace
}  // namespace tavrin
