// The panel's loader layer: the version record read from a library file without loading it,
// the search rule, and loading by name.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "loader/ElfNote.h"
#include "loader/LibraryLoader.h"
#include "loader/LibrarySearch.h"
#include "loader/VersionInfo.h"

namespace tavrin {
namespace {

using ::testing::ElementsAre;

// An empty name gives the base directory itself, with a trailing separator, which one test below
// relies on.
std::filesystem::path Prepared(const std::string& name)
{
    return std::filesystem::path(TAVRIN_PREPARED_LIBRARIES) / name;
}

// Returns the whole file in memory. A file that cannot be opened gives an empty vector and no
// error, so a caller should check the size first.
std::vector<std::byte> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator stop this line from being parsed as a
    // function declaration.
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

// Reads four bytes, lowest first: BD 04 EF FE gives 0xFEEF04BD. There is no bounds check, so at +
// 3 must lie inside the span.
std::uint32_t Word(std::span<const std::byte> bytes, std::size_t at)
{
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        word |= std::to_integer<std::uint32_t>(bytes[at + i]) << (8 * i);
    }
    return word;
}

// ---- Version information of the prepared library files ------------------------------------

TEST(VersionInfo, RecordOfTheLibraryFileIsReadWithoutLoadingIt)
{
    const LibrarySearch search({Prepared("current")});
    const std::uint32_t size = VersionInfoSize("TavrinComm.dll", search);
    // 52 bytes are 13 words of 32 bits. The test stops here on another size, because the offsets
    // used below assume the full record.
    ASSERT_EQ(size, 52u);
    std::vector<std::byte> info(size);
    ASSERT_TRUE(ReadVersionInfo("TavrinComm.dll", search, info));
    const std::byte* record = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(QueryVersionValue(info, "\\", &record, &length));
    ASSERT_EQ(length, 52u);
    const std::span<const std::byte> fixed(record, length);
    EXPECT_EQ(Word(fixed, 0), 0xFEEF04BDu);
    // Each version word packs two 16-bit parts, the major one in the upper half: 0x00010000 is 1
    // and 0.
    EXPECT_EQ(Word(fixed, 8), 0x00010000u);   // file version 1.0
    EXPECT_EQ(Word(fixed, 12), 0x00010000u);  //              .1.0
    EXPECT_EQ(Word(fixed, 36), 2u);           // a dynamic library
}

TEST(VersionInfo, MissingOrShortRecords)
{
    EXPECT_EQ(VersionInfoSize("TavrinComm.dll", LibrarySearch({Prepared("no_record")})), 0u);
    EXPECT_EQ(VersionInfoSize("TavrinComm.dll", LibrarySearch({Prepared("absent")})), 0u);
    // A short record is reported with its real size and not as 0, so a nonzero size alone does not
    // prove that all 52 bytes are there.
    EXPECT_EQ(VersionInfoSize("TavrinComm.dll", LibrarySearch({Prepared("short_record")})), 48u);
    // A directory, or a FIFO, under the library's name is not read (and does not hang).
    EXPECT_EQ(VersionInfoSize("current", LibrarySearch({Prepared("")})), 0u);
    const auto fifoDirectory = Prepared("fifo");
    std::filesystem::create_directories(fifoDirectory);
    const auto fifo = fifoDirectory / "TavrinComm.dll";
    // A FIFO left by an interrupted run would make mkfifo fail, because it does not replace an
    // existing path.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, and nobody writes to this
    // one. EXPECT rather than ASSERT lets the removal below run even on failure.
    EXPECT_EQ(VersionInfoSize("TavrinComm.dll", LibrarySearch({fifoDirectory})), 0u);
    std::filesystem::remove(fifo);

    const LibrarySearch current({Prepared("current")});
    // One byte less than the 52-byte record needs.
    std::vector<std::byte> small(51);
    EXPECT_FALSE(ReadVersionInfo("TavrinComm.dll", current, small));
}

TEST(VersionInfo, OnlyTheRootBlockWithItsSignatureIsFound)
{
    std::vector<std::byte> info(52, std::byte{0});
    const std::byte* value = nullptr;
    std::uint32_t length = 0;
    EXPECT_FALSE(QueryVersionValue(info, "\\", &value, &length)) << "no signature";
    // The signature 0xFEEF04BD, stored lowest byte first. The other 48 bytes stay zero, so it
    // alone makes the later root query succeed.
    info[0] = std::byte{0xBD};
    info[1] = std::byte{0x04};
    info[2] = std::byte{0xEF};
    info[3] = std::byte{0xFE};
    // The signature is in place by now, so this refusal can only come from the block's name.
    EXPECT_FALSE(QueryVersionValue(info, "\\StringFileInfo", &value, &length));
    EXPECT_TRUE(QueryVersionValue(info, "\\", &value, &length));
    // The result points into the caller's buffer and is no copy, so it is valid only as long as
    // that buffer is.
    EXPECT_EQ(value, info.data());
    EXPECT_EQ(length, 52u);
    EXPECT_FALSE(QueryVersionValue({}, "\\", &value, &length));
}

// ---- ELF notes from damaged and foreign files ---------------------------------------------

void Put(std::vector<std::byte>& bytes, std::uint64_t value, std::size_t width, bool bigEndian)
{
    for (std::size_t i = 0; i < width; ++i) {
        // Big-endian output starts with the highest byte. For 0x0102 in width 2 the shifts are 8
        // then 0, giving 01 02; little-endian shifts of 0 then 8 give 02 01.
        const std::size_t shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
        bytes.push_back(static_cast<std::byte>((value >> shift) & 0xFF));
    }
}

// A minimal ELF file: header, one note (owner `name`, type 1), the note section's header.
std::vector<std::byte> MiniElf(bool is64, bool bigEndian, std::uint32_t nameSize,
                               std::uint32_t descriptorSize, const std::string& name,
                               std::size_t descriptorBytes)
{
    std::vector<std::byte> note;
    // The two sizes are written as given and are not checked against the bytes that really follow.
    // This lets a test build a note that lies about its lengths.
    Put(note, nameSize, 4, bigEndian);
    Put(note, descriptorSize, 4, bigEndian);
    Put(note, 1, 4, bigEndian);
    for (char c : name) {
        note.push_back(static_cast<std::byte>(c));
    }
    // The descriptor must start on a 4-byte boundary. With a 7-byte name, 12 + 7 = 19 is padded to
    // 20, and a 52-byte descriptor then makes the note 72 bytes long.
    note.resize((note.size() + 3) / 4 * 4, std::byte{0});
    note.insert(note.end(), descriptorBytes, std::byte{0xAB});

    // Addresses, offsets and some section fields are 8 bytes wide in the 64-bit class and 4 in the
    // 32-bit one. That is why the header takes 64 or 52 bytes, and the Put calls below must add up
    // to exactly that.
    const std::size_t word = is64 ? 8 : 4;
    const std::size_t headerSize = is64 ? 64 : 52;
    std::vector<std::byte> bytes = {std::byte{0x7F},
                                    std::byte{'E'},
                                    std::byte{'L'},
                                    std::byte{'F'},
                                    static_cast<std::byte>(is64 ? 2 : 1),
                                    static_cast<std::byte>(bigEndian ? 2 : 1)};
    bytes.resize(16, std::byte{0});
    Put(bytes, 3, 2, bigEndian);                            // e_type: shared object
    Put(bytes, 62, 2, bigEndian);                           // e_machine
    Put(bytes, 1, 4, bigEndian);                            // e_version
    Put(bytes, 0, word, bigEndian);                         // e_entry
    Put(bytes, 0, word, bigEndian);                         // e_phoff: no program headers
    // The section header comes straight after the note: for a 64-bit file with a 72-byte note, at
    // 64 + 72 = 136.
    Put(bytes, headerSize + note.size(), word, bigEndian);  // e_shoff
    Put(bytes, 0, 4, bigEndian);                            // e_flags
    Put(bytes, headerSize, 2, bigEndian);
    Put(bytes, is64 ? 56 : 32, 2, bigEndian);
    Put(bytes, 0, 2, bigEndian);  // e_phnum
    Put(bytes, is64 ? 64 : 40, 2, bigEndian);
    // The only section header has index 0, so a reader that skipped the first entry would find no
    // note here.
    Put(bytes, 1, 2, bigEndian);  // e_shnum
    // No section name table is given, so the note has to be found by its section type and not by a
    // section name.
    Put(bytes, 0, 2, bigEndian);
    bytes.insert(bytes.end(), note.begin(), note.end());
    Put(bytes, 0, 4, bigEndian);     // sh_name
    Put(bytes, 7, 4, bigEndian);     // sh_type: note
    Put(bytes, 2, word, bigEndian);  // sh_flags
    Put(bytes, 0, word, bigEndian);  // sh_addr
    // The section's offset, then its size: the note begins right behind the file header.
    Put(bytes, headerSize, word, bigEndian);
    Put(bytes, note.size(), word, bigEndian);
    Put(bytes, 0, 4, bigEndian);
    Put(bytes, 0, 4, bigEndian);
    Put(bytes, 4, word, bigEndian);  // sh_addralign
    Put(bytes, 0, word, bigEndian);
    return bytes;
}

TEST(ElfNote, FoundInEitherClassAndByteOrder)
{
    for (bool is64 : {false, true}) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << "64-bit " << is64 << " big-endian " << bigEndian);
            // The explicit length 7 keeps the terminating zero in the string, and the note's name
            // size counts it too. The lookup passes the owner without it.
            const auto file = MiniElf(is64, bigEndian, 7, 52, std::string("Tavrin\0", 7), 52);
            const auto note = FindElfNote(file, "Tavrin", 1);
            ASSERT_TRUE(note.has_value());
            EXPECT_EQ(note->size(), 52u);
            // Name padding is zero and descriptor bytes are 0xAB, so this shows that the padding
            // was skipped.
            EXPECT_EQ((*note)[0], std::byte{0xAB});
            EXPECT_FALSE(FindElfNote(file, "Tavrin", 2).has_value()) << "other type";
            // A mere prefix of the owner must not match.
            EXPECT_FALSE(FindElfNote(file, "Tavri", 1).has_value()) << "other owner";
        }
    }
}

// One row of the test below: the sizes the note claims, next to the number of descriptor bytes
// really written.
struct DamagedNote {
    const char* name;
    std::uint32_t nameSize;
    std::uint32_t descriptorSize;
    std::size_t descriptorBytes;
};

TEST(ElfNote, SizesPastTheEndGiveNoNote)
{
    // The sound values are 7, 52 and 52, and each row spoils one of them. 0xFFFFFFFF also catches
    // wrapping arithmetic: rounded up to a multiple of 4 in 32 bits it becomes 0 and would seem to
    // fit. A name size of 6 pads to the same descriptor offset as 7, so only the uncounted
    // terminator is wrong there.
    const DamagedNote cases[] = {
        {"descriptor past the section", 7, 53, 52},
        {"huge descriptor", 7, 0xFFFFFFFF, 52},
        {"huge name", 0xFFFFFFFF, 52, 52},
        {"name without terminator", 6, 52, 52},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto file = MiniElf(true, false, row.nameSize, row.descriptorSize,
                                  std::string("Tavrin\0", 7), row.descriptorBytes);
        EXPECT_FALSE(FindElfNote(file, "Tavrin", 1).has_value());
    }
}

// Every prefix of a real library file, and the file with each header byte overwritten,
// parses without reading outside it (the sanitizer build checks the reads).
TEST(ElfNote, TruncatedAndCorruptedLibraryFiles)
{
    const auto file = FileBytes(Prepared("current") / "TavrinComm.dll");
    // The second loop overwrites offsets 0 to 63, so the file must be longer than that.
    ASSERT_GT(file.size(), 64u);
    // Without a note in the intact file, the checks below could pass without testing anything.
    ASSERT_TRUE(FindElfNote(file, "Tavrin", 1).has_value());
    // The step grows with the length, 1 below 16 and 101 at 1600, so short prefixes are tried one
    // by one and long ones are sampled.
    for (std::size_t length = 0; length < file.size(); length += 1 + length / 16) {
        const std::span<const std::byte> prefix(file.data(), length);
        const auto note = FindElfNote(prefix, "Tavrin", 1);
        // Either outcome is accepted for damaged input; what matters is that a note that is found
        // ends inside the data given.
        if (note) {
            EXPECT_LE(note->data() + note->size(), prefix.data() + prefix.size());
        }
    }
    for (std::size_t at = 0; at < 64; ++at) {
        for (unsigned char value : {0x00, 0x7F, 0xFF}) {
            // A new copy for each value keeps the damage to a single byte at a time.
            auto damaged = file;
            damaged[at] = std::byte{value};
            const auto note = FindElfNote(damaged, "Tavrin", 1);
            if (note) {
                EXPECT_LE(note->data() + note->size(), damaged.data() + damaged.size());
            }
        }
    }
    EXPECT_FALSE(FindElfNote({}, "Tavrin", 1).has_value());
}

// ---- Search rule and loading --------------------------------------------------------------

TEST(LibrarySearch, ProgramDirectoryThenLibraryPathThenInstalled)
{
    // The middle list splits into "/a", "", "lib", "." and "/b/". Only the two absolute entries
    // stay, in their order and with the trailing slash untouched.
    const auto search = LibrarySearch::FromParts("/opt/panel", "/a::lib:.:/b/", "/usr/lib");
    EXPECT_THAT(search.Directories(), ElementsAre("/opt/panel", "/a", "/b/", "/usr/lib"))
        << "empty and relative entries would mean the current directory";
    // An empty program directory and a null library path add no entry.
    EXPECT_THAT(LibrarySearch::FromParts("", nullptr, "/usr/lib").Directories(),
                ElementsAre("/usr/lib"));
}

TEST(LibrarySearch, FirstDirectoryHoldingTheFileWins)
{
    const LibrarySearch search(
        {Prepared("absent"), Prepared("version_1_0_0_5"), Prepared("current")});
    EXPECT_EQ(search.Find("TavrinComm.dll"), Prepared("version_1_0_0_5") / "TavrinComm.dll");
    // This path leads to a file that exists, so the refusal is due to the name's form and not to a
    // missing file.
    EXPECT_FALSE(search.Find("../current/TavrinComm.dll").has_value());
    EXPECT_FALSE(search.Find("..").has_value());
    EXPECT_FALSE(search.Find("").has_value());
}

TEST(LibrarySearch, NeverTheCurrentDirectory)
{
    // The working directory belongs to the whole process. Results are collected first and checked
    // only after it is restored, so a failed check cannot leave later tests in the wrong place.
    const auto before = std::filesystem::current_path();
    // The library lies in this directory, so a fallback to the current directory would find it and
    // fail the test.
    std::filesystem::current_path(Prepared("current"));
    const auto found = LibrarySearch::FromParts("", ".", "").Find("TavrinComm.dll");
    void* library = LoadLibraryFile("TavrinComm.dll", LibrarySearch({}));
    const std::uint32_t error = LastLoadError();
    std::filesystem::current_path(before);
    EXPECT_FALSE(found.has_value());
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(error, kErrorModuleNotFound);
}

TEST(LibraryLoader, LoadsFindsAndReportsWhyNot)
{
    // This prepared library lacks one export, so a single load shows both a successful and a
    // failed lookup.
    void* library = LoadLibraryFile("TavrinComm.dll", LibrarySearch({Prepared("no_check_hex")}));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(LastLoadError(), 0u);
    EXPECT_NE(FindExport(library, "GetFiveFreqSetPoints"), nullptr);
    EXPECT_EQ(FindExport(library, "CheckHexStatus"), nullptr);

    EXPECT_EQ(LoadLibraryFile("TavrinComm.dll", LibrarySearch({Prepared("not_loadable")})),
              nullptr);
    // A file that is found but cannot be loaded is told apart from one that is not found. The code
    // is read right after each load, since the next load replaces it.
    EXPECT_EQ(LastLoadError(), kErrorBadFormat);
    EXPECT_EQ(LoadLibraryFile("TavrinComm.dll", LibrarySearch({Prepared("absent")})), nullptr);
    EXPECT_EQ(LastLoadError(), kErrorModuleNotFound);
}

}  // namespace
}  // namespace tavrin
