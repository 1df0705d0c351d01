// The library's version record: the fixed 52-byte block (thirteen little-endian 32-bit words,
// signature 0xFEEF04BD) by which a host tells which library file it is about to load. It sits
// in an ELF note so that a reader finds it through the file's own headers, without loading
// the library or running any of its code.
//
// The numbers come from the build (TAVRIN_VERSION_MAJOR .. TAVRIN_VERSION_TWEAK); test
// libraries compile this same file with other numbers (cmake/TavrinVersionRecord.cmake).
#include <array>
#include <cstddef>
#include <cstdint>

#if !defined(TAVRIN_VERSION_MAJOR) || !defined(TAVRIN_VERSION_MINOR) || \
    !defined(TAVRIN_VERSION_PATCH) || !defined(TAVRIN_VERSION_TWEAK)
#error "the version record needs TAVRIN_VERSION_MAJOR, _MINOR, _PATCH and _TWEAK"
#endif

// A record of another length than 52 bytes; only test libraries ask for it, to show that a
// reader refuses a block it does not know.
#ifndef TAVRIN_VERSION_RECORD_WORDS
#define TAVRIN_VERSION_RECORD_WORDS 13
#endif

namespace {

constexpr std::uint32_t kSignature = 0xFEEF04BDu;
constexpr std::uint32_t kStructVersion = 0x00010000u;  // layout 1.0
constexpr std::uint32_t kFlagsMask = 0x3Fu;            // debug, prerelease, patched, ... bits
constexpr std::uint32_t kFlags = 0;                    // a release build
constexpr std::uint32_t kOperatingSystem = 0;          // no Windows system value applies
constexpr std::uint32_t kFileTypeLibrary = 2;          // a dynamic library
constexpr std::uint32_t kVersionMs = (TAVRIN_VERSION_MAJOR << 16) | TAVRIN_VERSION_MINOR;
constexpr std::uint32_t kVersionLs = (TAVRIN_VERSION_PATCH << 16) | TAVRIN_VERSION_TWEAK;

// clang-format off
constexpr std::array<std::uint32_t, 13> kRecordWords = {
    kSignature,
    kStructVersion,
    kVersionMs,
    kVersionLs,  // file version
    kVersionMs,
    kVersionLs,  // product version
    kFlagsMask,
    kFlags,
    kOperatingSystem,
    kFileTypeLibrary,
    0,  // file subtype
    0,
    0,  // file date, most and least significant halves: not recorded
};
// clang-format on

constexpr std::size_t kRecordWordCount = TAVRIN_VERSION_RECORD_WORDS;
static_assert(kRecordWordCount <= kRecordWords.size());

// The record is little-endian whatever the build machine's byte order.
constexpr std::array<unsigned char, kRecordWordCount * 4> littleEndianRecord()
{
    std::array<unsigned char, kRecordWordCount * 4> bytes{};
    for (std::size_t word = 0; word < kRecordWordCount; ++word) {
        for (std::size_t byte = 0; byte < 4; ++byte) {
            bytes[word * 4 + byte] =
                static_cast<unsigned char>((kRecordWords[word] >> (8 * byte)) & 0xFFu);
        }
    }
    return bytes;
}

// ELF note layout: name size, descriptor size, type, then the name and the descriptor, each
// padded to four bytes. The note header is in the file's byte order, like every ELF header.
constexpr char kOwner[] = "Tavrin";
constexpr std::uint32_t kNoteTypeVersion = 1;

struct VersionNote {
    std::uint32_t nameSize;
    std::uint32_t descriptorSize;
    std::uint32_t type;
    char name[8];
    std::array<unsigned char, kRecordWordCount * 4> descriptor;
};
static_assert(sizeof(kOwner) <= 8);
static_assert(sizeof(VersionNote) == 20 + kRecordWordCount * 4);

[[gnu::section(".note.tavrin.version"), gnu::used,
  gnu::aligned(4)]] const VersionNote versionNote = {
    sizeof(kOwner),       kRecordWordCount * 4,
    kNoteTypeVersion,     {'T', 'a', 'v', 'r', 'i', 'n', 0, 0},
    littleEndianRecord(),
};

}  // namespace
