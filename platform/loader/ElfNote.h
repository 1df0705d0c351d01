#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tavrin {

// Finds the descriptor of the first ELF note with the given owner name and type in the bytes
// of an ELF file (32 or 64 bit, either byte order), looking in note sections and, for files
// without section headers, in note segments. The result points into `file`.
//
// Any bytes are safe to hand in: every offset and size read from the file is checked against
// the bytes present before it is used, so a damaged or hostile file gives no result rather
// than a read outside `file`.
std::optional<std::span<const std::byte>> FindElfNote(std::span<const std::byte> file,
                                                      std::string_view owner, std::uint32_t type);

}  // namespace tavrin
