#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavrin {

// The four numbers of the file version in a 52-byte fixed version record (major, minor,
// patch, build: 1, 0, 1, 0 for 1.0.1.0). The record stores them as two little-endian 32-bit
// halves at bytes 8 and 12, the more significant number of each in its high 16 bits.
std::array<std::uint16_t, 4> FileVersionNumbers(const std::byte* record);

}  // namespace tavrin
