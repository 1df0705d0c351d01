/*
 * Builds the version text on systems with dladdr, in two steps: find the file that the running
 * process has loaded, then read the version record out of that file. An unknown file or a missing
 * record gives a text in its place, not an error.
 */
#include "system/LibraryVersion.h"

#include <dlfcn.h>

#include <filesystem>
#include <vector>

#include "TavrinComm.h"
#include "loader/FileVersion.h"
#include "loader/VersionInfo.h"

namespace tavrin::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kFixedRecordSize = 52;

// The library file that holds one of its exports in this process.
fs::path LoadedLibraryFile()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&UpdateData), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::error_code error;
    // The loader may report a relative path, which is resolved here against the current directory,
    // so that the file has a folder to search.
    const fs::path file = fs::absolute(info.dli_fname, error);
    return error ? fs::path() : file;
}

std::string VersionOf(const fs::path& file)
{
    const LibrarySearch search({file.parent_path()});
    const std::string name = file.filename().string();
    std::vector<std::byte> info(VersionInfoSize(name, search));
    const std::byte* record = nullptr;
    std::uint32_t length = 0;
    // The order matters: the record is looked up only in a buffer that was filled, and its length
    // is checked before the version numbers are taken from it.
    if (info.empty() || !ReadVersionInfo(name, search, info) ||
        !QueryVersionValue(info, "\\", &record, &length) || length != kFixedRecordSize) {
        return "(no version record)";
    }
    const auto version = FileVersionNumbers(record);
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." +
           std::to_string(version[2]) + "." + std::to_string(version[3]);
}

}  // namespace

std::string LibraryVersionText()
{
    const fs::path file = LoadedLibraryFile();
    if (file.empty()) {
        return "TavrinComm (the library file is unknown)";
    }
    return "TavrinComm " + VersionOf(file) + " (" + file.string() + ")";
}

}  // namespace tavrin::cli
