#include "loader/VersionInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "loader/ElfNote.h"

namespace tavrin {
namespace {

constexpr std::string_view kOwner = "Tavrin";
constexpr std::uint32_t kNoteTypeVersion = 1;
constexpr std::uint32_t kSignature = 0xFEEF04BDu;
// A library is a few megabytes; anything far larger is not one of ours and is not read.
constexpr off_t kLargestFile = 256 * 1024 * 1024;
// No sound version record comes near this; a larger descriptor is not a record.
constexpr std::size_t kLargestInfo = 4096;

// The whole file, when it is a regular file of a plausible size. Opened without blocking, so
// a FIFO planted under the library's name cannot hang the caller.
std::optional<std::vector<std::byte>> ReadWholeFile(const std::filesystem::path& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        return std::nullopt;
    }
    std::optional<std::vector<std::byte>> result;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size <= kLargestFile) {
        std::vector<std::byte> bytes(static_cast<std::size_t>(status.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
            if (got <= 0) {
                break;  // error, or the file shrank under us: keep what was read
            }
            done += static_cast<std::size_t>(got);
        }
        bytes.resize(done);
        result = std::move(bytes);
    }
    ::close(descriptor);
    return result;
}

std::optional<std::vector<std::byte>> ReadInfo(std::string_view fileName,
                                               const LibrarySearch& search)
{
    const auto path = search.Find(fileName);
    if (!path) {
        return std::nullopt;
    }
    const auto file = ReadWholeFile(*path);
    if (!file) {
        return std::nullopt;
    }
    const auto info = VersionInfoInFile(*file);
    if (info.empty()) {
        return std::nullopt;
    }
    return std::vector<std::byte>(info.begin(), info.end());
}

}  // namespace

std::span<const std::byte> VersionInfoInFile(std::span<const std::byte> file)
{
    const auto note = FindElfNote(file, kOwner, kNoteTypeVersion);
    if (!note || note->size() > kLargestInfo) {
        return {};
    }
    return *note;
}

std::uint32_t VersionInfoSize(std::string_view fileName, const LibrarySearch& search)
{
    const auto info = ReadInfo(fileName, search);
    return info ? static_cast<std::uint32_t>(info->size()) : 0;
}

bool ReadVersionInfo(std::string_view fileName, const LibrarySearch& search,
                     std::span<std::byte> buffer)
{
    const auto info = ReadInfo(fileName, search);
    if (!info || info->size() > buffer.size()) {
        return false;
    }
    std::copy(info->begin(), info->end(), buffer.begin());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(info->size()), buffer.end(),
              std::byte{0});
    return true;
}

bool QueryVersionValue(std::span<const std::byte> info, std::string_view subBlock,
                       const std::byte** value, std::uint32_t* length)
{
    if (subBlock != "\\" || info.size() < 4) {
        return false;
    }
    std::uint32_t signature = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        signature |= std::to_integer<std::uint32_t>(info[i]) << (8 * i);
    }
    if (signature != kSignature) {
        return false;
    }
    *value = info.data();
    *length = static_cast<std::uint32_t>(info.size());
    return true;
}

}  // namespace tavrin
