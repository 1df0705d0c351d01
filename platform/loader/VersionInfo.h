#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "loader/LibrarySearch.h"

namespace tavrin {

// The version information of a library file, read from the file without loading it: the
// 52-byte fixed version record that the library carries in an ELF note (owner "Tavrin",
// type 1). The three calls follow the usual pattern of a version-information service: ask
// for the size, read into a buffer of that size, then query the root block "\".

// Size of the version information of the file found by `search`; 0 when the file is missing,
// unreadable, not ELF, or carries no record.
std::uint32_t VersionInfoSize(std::string_view fileName, const LibrarySearch& search);

// Reads the version information into `buffer`; false when it is not there or does not fit.
bool ReadVersionInfo(std::string_view fileName, const LibrarySearch& search,
                     std::span<std::byte> buffer);

// The root block "\" of version information read above: a pointer to the fixed record and
// its length. False for any other block, or when the block does not start with the record's
// signature 0xFEEF04BD; a caller still checks the length before reading the record.
bool QueryVersionValue(std::span<const std::byte> info, std::string_view subBlock,
                       const std::byte** value, std::uint32_t* length);

// The pure part, for tests and fuzzing: the version information held in a file's bytes.
std::span<const std::byte> VersionInfoInFile(std::span<const std::byte> file);

}  // namespace tavrin
