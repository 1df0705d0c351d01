#include "logic/SetPointText.h"

#include <algorithm>

namespace tavrin::panel {
namespace {

// The conversion buffer holds 10 bytes with its terminator.
constexpr std::size_t kCharactersRead = 9;

// White space as the C locale has it; locale-independent on purpose.
bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

std::uint16_t SetPointFromText(std::u16string_view text)
{
    // Characters beyond 8 bits can be neither space, sign nor digit, so they end the number
    // just as their 8-bit stand-in would.
    const auto read = text.substr(0, std::min(text.size(), kCharactersRead));
    std::size_t i = 0;
    while (i < read.size() && IsSpace(read[i])) {
        ++i;
    }
    bool negative = false;
    if (i < read.size() && (read[i] == u'+' || read[i] == u'-')) {
        negative = read[i] == u'-';
        ++i;
    }
    // Nine characters hold at most nine digits, far from overflowing 32 bits.
    std::int32_t magnitude = 0;
    for (; i < read.size() && IsDigit(read[i]); ++i) {
        magnitude = magnitude * 10 + (read[i] - u'0');
    }
    const std::int32_t value = negative ? -magnitude : magnitude;
    return static_cast<std::uint16_t>(value);
}

bool SetPointAccepted(std::uint16_t value)
{
    return value == 0 || (value >= 320 && value <= 750);
}

}  // namespace tavrin::panel
