// CRC-8/MAXIM, the check of every command frame and every reply line of the meter.
//
// The meter's firmware uses the 1-Wire CRC (polynomial 0x31, bits taken least significant
// first, so 0x8C in the shifting form, initial value 0, no final XOR). Over "123456789" it
// gives 0xA1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrin {

// CRC over the bytes up to the first zero byte or the end of text, whichever comes first.
uint8_t Crc8(std::string_view text);

// The two uppercase hexadecimal digits of a check byte, high nibble first.
struct CheckDigits {
    char high;
    char low;
};
CheckDigits ToCheckDigits(uint8_t crc);

// The check byte that two check digits give, high nibble first; nothing unless both are
// uppercase hexadecimal digits, the only ones the meter writes.
std::optional<uint8_t> FromCheckDigits(char high, char low);

}  // namespace tavrin
