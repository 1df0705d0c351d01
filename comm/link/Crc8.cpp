/*
 * Computes the check byte bit by bit and converts it to and from two hexadecimal digits.
 */
#include "Crc8.h"

#include "link/HexDigits.h"

namespace tavrin {

uint8_t Crc8(std::string_view text)
{
    uint8_t crc = 0;
    for (char c : text) {
        auto byte = static_cast<uint8_t>(c);
        if (byte == 0) {
            break;
        }
        for (int bit = 0; bit < 8; ++bit) {
            // Taken before the shift, which drops the crc bit it depends on.
            const bool mix = ((crc ^ byte) & 1) != 0;
            crc >>= 1;
            if (mix) {
                crc ^= 0x8C;
            }
            byte >>= 1;
        }
    }
    return crc;
}

CheckDigits ToCheckDigits(uint8_t crc)
{
    // 0xA1 splits into 10 and 1, giving A then 1.
    return {kHexDigits[crc >> 4], kHexDigits[crc & 0x0F]};
}

std::optional<uint8_t> FromCheckDigits(char high, char low)
{
    const char digits[] = {high, low};
    const auto value = ParseHexDigits({digits, sizeof digits}, HexLetters::UpperOnly);
    return value ? std::optional{static_cast<uint8_t>(*value)} : std::nullopt;
}

}  // namespace tavrin
