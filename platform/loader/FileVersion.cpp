/*
 * Decodes the version numbers byte by byte, so neither the record's alignment nor the host's byte
 * order affects the result.
 */
#include "loader/FileVersion.h"

namespace tavrin {
namespace {

constexpr std::size_t kFileVersionMsAt = 8;
constexpr std::size_t kFileVersionLsAt = 12;

std::uint32_t LittleEndianWord(const std::byte* bytes)
{
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        word |= std::to_integer<std::uint32_t>(bytes[i]) << (8 * i);
    }
    return word;
}

}  // namespace

// Reads bytes 8 to 15 with no length check, so the caller must supply at least 16.
std::array<std::uint16_t, 4> FileVersionNumbers(const std::byte* record)
{
    const std::uint32_t ms = LittleEndianWord(record + kFileVersionMsAt);
    const std::uint32_t ls = LittleEndianWord(record + kFileVersionLsAt);
    return {static_cast<std::uint16_t>(ms >> 16), static_cast<std::uint16_t>(ms),
            static_cast<std::uint16_t>(ls >> 16), static_cast<std::uint16_t>(ls)};
}

}  // namespace tavrin
