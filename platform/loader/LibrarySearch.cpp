#include "loader/LibrarySearch.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#ifndef TAVRIN_INSTALLED_LIBDIR
#define TAVRIN_INSTALLED_LIBDIR "/usr/local/lib"
#endif

namespace tavrin {
namespace {

std::filesystem::path ProgramDirectory()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute()) {
        return {};
    }
    return program.parent_path();
}

void AddIfAbsolute(std::vector<std::filesystem::path>& directories,
                   const std::filesystem::path& directory)
{
    if (directory.is_absolute()) {
        directories.push_back(directory);
    }
}

}  // namespace

LibrarySearch::LibrarySearch(std::vector<std::filesystem::path> directories)
    : m_directories(std::move(directories))
{}

LibrarySearch LibrarySearch::ForThisProgram()
{
    return FromParts(ProgramDirectory(), std::getenv("LD_LIBRARY_PATH"), TAVRIN_INSTALLED_LIBDIR);
}

LibrarySearch LibrarySearch::FromParts(const std::filesystem::path& programDirectory,
                                       const char* ldLibraryPath,
                                       const std::filesystem::path& installedDirectory)
{
    std::vector<std::filesystem::path> directories;
    AddIfAbsolute(directories, programDirectory);
    if (ldLibraryPath != nullptr) {
        const std::string_view list(ldLibraryPath);
        std::size_t start = 0;
        while (start <= list.size()) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            AddIfAbsolute(directories, std::filesystem::path(list.substr(start, end - start)));
            start = end + 1;
        }
    }
    AddIfAbsolute(directories, installedDirectory);
    return LibrarySearch(std::move(directories));
}

std::optional<std::filesystem::path> LibrarySearch::Find(std::string_view fileName) const
{
    if (fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    for (const auto& directory : m_directories) {
        const auto candidate = directory / fileName;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace tavrin
