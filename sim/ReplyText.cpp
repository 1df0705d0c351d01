/*
 * Builds reply texts and frames them for the line. Handlers choose a number form by the mode they
 * pass in, and FrameReply then adds the check digits, which cover the text alone and not the space
 * or the carriage return.
 */
#include "ReplyText.h"

#include <bit>
#include <cstdio>

#include "link/Crc8.h"

namespace tavrin::sim {

std::string FrameReply(std::string_view text)
{
    const CheckDigits digits = ToCheckDigits(Crc8(text));
    std::string line(text);
    line += digits.high;
    line += digits.low;
    line += ' ';
    line += '\r';
    return line;
}

std::string FloatDigits(float value)
{
    // The bits are copied, not converted: 1.0f gives "3F800000".
    return HexDigits(std::bit_cast<uint32_t>(value), 8);
}

std::string HexNumber(std::string_view name, uint32_t value, int digits, bool hexMode)
{
    if (!hexMode) {
        return std::to_string(value);
    }
    return std::string(name) + "=x" + HexDigits(value, digits);
}

std::string FloatNumber(std::string_view name, float value, bool hexMode)
{
    if (!hexMode) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
        return text;
    }
    return std::string(name) + "=x" + FloatDigits(value);
}

std::string TwoDecimalDigits(std::string_view name, unsigned value, bool hexMode)
{
    char digits[8];
    // Channel 12 gives "Inp=x12" here, where HexNumber would give "Inp=x0C". The zero padding is
    // for hex mode only: 7 is "x07" there and "7" in decimal mode.
    std::snprintf(digits, sizeof digits, hexMode ? "%02u" : "%u", value % 100);
    if (!hexMode) {
        return digits;
    }
    return std::string(name) + "=x" + digits;
}

std::string GroupsText(std::string_view name, int first, int second, int third, char separator)
{
    char groups[24];
    std::snprintf(groups, sizeof groups, "%02d%c%02d%c%02d", first % 100, separator, second % 100,
                  separator, third % 100);
    return std::string(name) + "=" + groups;
}

}  // namespace tavrin::sim
