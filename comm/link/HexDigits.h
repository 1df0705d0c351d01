// Hexadecimal digits, as the meter's lines, the adapters' sysfs files and our own settings
// files write them. Shared by the library and the meter emulator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// Which letters count as digits. The meter writes its check digits in upper case, and a line
// with a lower-case one fails its check.
enum class HexLetters { UpperOnly, AnyCase };

// The value of one digit, 0 to 15, or -1 for a character that is no digit.
constexpr int HexDigitValue(char c, HexLetters letters = HexLetters::AnyCase)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (letters == HexLetters::AnyCase && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The value of 1 to 8 digits, most significant first; nothing when the text is empty, longer,
// or holds any character that is no digit.
constexpr std::optional<uint32_t> ParseHexDigits(std::string_view digits,
                                                 HexLetters letters = HexLetters::AnyCase)
{
    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(c, letters);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

// The low `count` nibbles of the value as uppercase digits, most significant first: 365 and 4
// give "016D".
inline std::string HexDigits(uint32_t value, int count)
{
    std::string text(static_cast<size_t>(count), '0');
    for (int i = count - 1; i >= 0; --i) {
        text[static_cast<size_t>(i)] = kHexDigits[value & 0x0F];
        value >>= 4;
    }
    return text;
}

}  // namespace tavrin
