#include "loader/ElfNote.h"

#include <algorithm>
#include <cstring>

namespace tavrin {
namespace {

constexpr std::uint32_t kSectionTypeNote = 7;  // SHT_NOTE
constexpr std::uint32_t kSegmentTypeNote = 4;  // PT_NOTE

// Bounded reads of the file's fields in the file's own byte order.
class ElfReader {
public:
    ElfReader(std::span<const std::byte> bytes, bool bigEndian)
        : m_bytes(bytes), m_bigEndian(bigEndian)
    {}

    std::size_t Size() const { return m_bytes.size(); }

    // True when [offset, offset + length) lies inside the file.
    bool Holds(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= m_bytes.size() && length <= m_bytes.size() - offset;
    }

    std::optional<std::uint64_t> Read(std::uint64_t offset, std::size_t width) const
    {
        if (!Holds(offset, width)) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const auto byte = std::to_integer<std::uint64_t>(m_bytes[offset + i]);
            const std::size_t shift = m_bigEndian ? 8 * (width - 1 - i) : 8 * i;
            value |= byte << shift;
        }
        return value;
    }

    std::span<const std::byte> Slice(std::uint64_t offset, std::uint64_t length) const
    {
        return m_bytes.subspan(offset, length);  // callers checked Holds() first
    }

private:
    std::span<const std::byte> m_bytes;
    bool m_bigEndian;
};

// Offsets and widths of the header fields that differ between the 32- and 64-bit forms.
struct ElfLayout {
    std::size_t addressWidth;       // 4 or 8
    std::uint64_t programOffsetAt;  // e_phoff
    std::uint64_t sectionOffsetAt;  // e_shoff
    std::uint64_t programEntrySizeAt;
    std::size_t minimumProgramEntry;
    std::size_t minimumSectionEntry;
};

constexpr ElfLayout kElf32 = {4, 28, 32, 42, 32, 40};
constexpr ElfLayout kElf64 = {8, 32, 40, 54, 56, 64};

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Walks the notes of one note area: name size, descriptor size and type, then the name and
// the descriptor, each padded to the area's alignment (4, or 8 for some 64-bit notes).
std::optional<std::span<const std::byte>> FindInNoteArea(const ElfReader& reader,
                                                         std::uint64_t offset, std::uint64_t size,
                                                         std::uint64_t alignment,
                                                         std::string_view owner, std::uint32_t type)
{
    if (!reader.Holds(offset, size)) {
        return std::nullopt;
    }
    alignment = alignment == 8 ? 8 : 4;
    std::uint64_t position = 0;
    while (size - position >= 12) {
        const auto nameSize = *reader.Read(offset + position, 4);
        const auto descriptorSize = *reader.Read(offset + position + 4, 4);
        const auto noteType = *reader.Read(offset + position + 8, 4);
        const std::uint64_t nameAt = position + 12;
        const std::uint64_t paddedName = AlignUp(nameSize, alignment);
        if (paddedName > size - nameAt) {
            return std::nullopt;
        }
        const std::uint64_t descriptorAt = nameAt + paddedName;
        if (descriptorSize > size - descriptorAt) {
            return std::nullopt;
        }
        const auto name = reader.Slice(offset + nameAt, nameSize);
        const bool ownerMatches = nameSize == owner.size() + 1 &&
                                  std::memcmp(name.data(), owner.data(), owner.size()) == 0 &&
                                  name[owner.size()] == std::byte{0};
        if (ownerMatches && noteType == type) {
            return reader.Slice(offset + descriptorAt, descriptorSize);
        }
        const std::uint64_t paddedDescriptor = AlignUp(descriptorSize, alignment);
        if (paddedDescriptor > size - descriptorAt) {
            return std::nullopt;  // the last note of the area
        }
        position = descriptorAt + paddedDescriptor;
    }
    return std::nullopt;
}

// A header table: where it starts, how many entries, how large each one is; nothing when it
// does not lie wholly inside the file.
struct Table {
    std::uint64_t offset = 0;
    std::uint64_t count = 0;
    std::uint64_t entrySize = 0;
};

std::optional<Table> ReadTable(const ElfReader& reader, std::uint64_t offsetAt,
                               std::size_t addressWidth, std::uint64_t entrySizeAt,
                               std::size_t minimumEntry)
{
    const auto offset = reader.Read(offsetAt, addressWidth);
    const auto entrySize = reader.Read(entrySizeAt, 2);
    const auto count = reader.Read(entrySizeAt + 2, 2);
    if (!offset || !entrySize || !count || *offset == 0 || *entrySize < minimumEntry) {
        return std::nullopt;
    }
    // count and entry size are 16-bit, so their product cannot overflow.
    if (!reader.Holds(*offset, *count * *entrySize)) {
        return std::nullopt;
    }
    return Table{*offset, *count, *entrySize};
}

}  // namespace

std::optional<std::span<const std::byte>> FindElfNote(std::span<const std::byte> file,
                                                      std::string_view owner, std::uint32_t type)
{
    constexpr unsigned char kMagic[4] = {0x7F, 'E', 'L', 'F'};
    if (file.size() < 16 || std::memcmp(file.data(), kMagic, 4) != 0) {
        return std::nullopt;
    }
    const auto fileClass = std::to_integer<int>(file[4]);
    const auto encoding = std::to_integer<int>(file[5]);
    if ((fileClass != 1 && fileClass != 2) || (encoding != 1 && encoding != 2)) {
        return std::nullopt;
    }
    const ElfLayout& layout = fileClass == 1 ? kElf32 : kElf64;
    const ElfReader reader(file, encoding == 2);
    const std::size_t width = layout.addressWidth;

    // Section headers: e_shentsize, e_shnum follow e_phentsize, e_phnum.
    if (const auto sections =
            ReadTable(reader, layout.sectionOffsetAt, width, layout.programEntrySizeAt + 4,
                      layout.minimumSectionEntry)) {
        for (std::uint64_t i = 0; i < sections->count; ++i) {
            const std::uint64_t entry = sections->offset + i * sections->entrySize;
            // sh_type at 4; sh_offset, sh_size and sh_addralign after sh_flags and sh_addr.
            const auto sectionType = reader.Read(entry + 4, 4);
            const auto offset = reader.Read(entry + 8 + 2 * width, width);
            const auto size = reader.Read(entry + 8 + 3 * width, width);
            const auto alignment = reader.Read(entry + 16 + 4 * width, width);
            if (!sectionType || !offset || !size || !alignment ||
                *sectionType != kSectionTypeNote) {
                continue;
            }
            if (auto found = FindInNoteArea(reader, *offset, *size, *alignment, owner, type)) {
                return found;
            }
        }
    }

    // Program headers, for files whose section headers were stripped.
    if (const auto segments = ReadTable(reader, layout.programOffsetAt, width,
                                        layout.programEntrySizeAt, layout.minimumProgramEntry)) {
        for (std::uint64_t i = 0; i < segments->count; ++i) {
            const std::uint64_t entry = segments->offset + i * segments->entrySize;
            // p_type at 0; the 64-bit form moves p_flags up front, so p_offset follows at 8.
            const auto segmentType = reader.Read(entry, 4);
            const auto offset = reader.Read(entry + (width == 8 ? 8 : 4), width);
            const auto size = reader.Read(entry + (width == 8 ? 32 : 16), width);
            const auto alignment = reader.Read(entry + (width == 8 ? 48 : 28), width);
            if (!segmentType || !offset || !size || !alignment ||
                *segmentType != kSegmentTypeNote) {
                continue;
            }
            if (auto found = FindInNoteArea(reader, *offset, *size, *alignment, owner, type)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

}  // namespace tavrin
