/*
 * Strict readers for the number forms in command arguments: each returns nothing unless the whole
 * text fits its form. The marked forms check for the "x", strip it and pass the rest to ParseHex
 * or ParseDecimal, which enforce length and digits. Float forms then reinterpret the 32 bits,
 * without any numeric conversion.
 */
#include "CommandArguments.h"

#include <bit>

#include "link/HexDigits.h"

namespace tavrin::sim {

namespace {

bool StartsWithMarker(std::string_view text)
{
    return !text.empty() && text.front() == 'x';
}

}  // namespace

std::optional<uint32_t> ParseDecimal(std::string_view text, uint32_t max)
{
    // Five digits reach 99999 at most, so the sum below cannot overflow. Leading zeros count as
    // digits: "000001" is refused.
    if (text.empty() || text.size() > 5) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<uint32_t> ParseHex(std::string_view text, std::size_t count)
{
    if (text.size() != count) {
        return std::nullopt;
    }
    return ParseHexDigits(text);
}

std::optional<uint16_t> ParseMarkedWord(std::string_view text)
{
    if (!StartsWithMarker(text)) {
        return std::nullopt;
    }
    const auto value = ParseHex(text.substr(1), 4);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(*value);
}

std::optional<uint8_t> ParseMarkedTwoDigits(std::string_view text)
{
    // ParseDecimal alone would also take one digit, so the length is checked here: "x03" gives 3,
    // "x3" nothing.
    if (!StartsWithMarker(text) || text.size() != 3) {
        return std::nullopt;
    }
    const auto value = ParseDecimal(text.substr(1), 99);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(*value);
}

std::optional<float> ParseMarkedFloat(std::string_view text)
{
    if (!StartsWithMarker(text)) {
        return std::nullopt;
    }
    const auto bits = ParseHex(text.substr(1), 8);
    if (!bits) {
        return std::nullopt;
    }
    // The bits are taken as they are: x3F800000 becomes 1.0. Patterns for infinity and NaN pass as
    // well, so a caller that needs a finite value must check.
    return std::bit_cast<float>(*bits);
}

std::optional<float> ParseMemoryOrderFloat(std::string_view text)
{
    const auto bytes = ParseHex(text, 8);
    if (!bytes) {
        return std::nullopt;
    }
    // The first pair of digits is the least significant byte.
    const uint32_t b = *bytes;
    // Reverses the four bytes: "0000803F" is read as 0x0000803F and becomes 0x3F800000, which is
    // 1.0.
    const uint32_t bits =
        ((b >> 24) & 0xFF) | ((b >> 8) & 0xFF00) | ((b << 8) & 0xFF0000) | ((b << 24) & 0xFF000000);
    return std::bit_cast<float>(bits);
}

std::optional<std::array<int, 3>> ParseGroups(std::string_view text, char separator)
{
    std::array<int, 3> groups{};
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // The last group takes all the remaining text, so a fourth group leaves a separator in it,
        // which ParseDecimal refuses when the separator is not a digit. "12/31/10" gives 12, 31
        // and 10.
        const std::size_t end = i + 1 < groups.size() ? text.find(separator) : text.size();
        if (end == std::string_view::npos || end == 0 || end > 3) {
            return std::nullopt;
        }
        const auto value = ParseDecimal(text.substr(0, end), 999);
        if (!value) {
            return std::nullopt;
        }
        groups[i] = static_cast<int>(*value);
        // The last group has no separator behind it; skipping one there would run past the end of
        // the view.
        text.remove_prefix(end == text.size() ? end : end + 1);
    }
    return groups;
}

}  // namespace tavrin::sim
