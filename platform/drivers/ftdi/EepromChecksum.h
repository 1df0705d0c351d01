// The check word at the end of an FTDI chip's EEPROM image: 0xAAAA, then for every word before
// the last one, XOR the word in and rotate left by one bit. The chip trusts an image only when
// its last word holds this value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrin::ftdi {

// The check word of an image of `bytes` bytes (little-endian words; the last word is the
// check word itself and is not included).
inline uint16_t EepromChecksum(const uint8_t* image, std::size_t bytes)
{
    uint16_t checksum = 0xAAAA;
    for (std::size_t word = 0; word + 1 < bytes / 2; ++word) {
        checksum ^= static_cast<uint16_t>(image[2 * word] | image[2 * word + 1] << 8);
        checksum = static_cast<uint16_t>(checksum << 1 | checksum >> 15);
    }
    return checksum;
}

}  // namespace tavrin::ftdi
