/*
 * Builds an ordered list of directories once, then answers lookups from it. ForThisProgram gathers
 * the process's inputs and passes them to FromParts, which filters and orders them without reading
 * the environment itself. Find tests the file system on each call, so an existing object notices a
 * file added later.
 */
#include "loader/LibrarySearch.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include "loader/ProgramDirectory.h"

// The installed library directory as seen from the installed program's directory: "../lib",
// or the multiarch folder the install used.
#ifndef TAVRIN_LIBDIR_FROM_PROGRAM
#define TAVRIN_LIBDIR_FROM_PROGRAM "../lib"
#endif

namespace tavrin {
namespace {

void AddIfAbsolute(std::vector<std::filesystem::path>& directories,
                   const std::filesystem::path& directory)
{
    // An empty path is not absolute, so an unknown program or installed directory also drops out
    // here.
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
    const std::filesystem::path program = ProgramDirectory();
    return FromParts(program, std::getenv("LD_LIBRARY_PATH"), InstalledDirectory(program));
}

std::filesystem::path LibrarySearch::InstalledDirectory(
    const std::filesystem::path& programDirectory)
{
    if (programDirectory.empty()) {
        return {};
    }
    // Works on the text alone: with the default "../lib", "/opt/t/bin" becomes "/opt/t/lib".
    return (programDirectory / TAVRIN_LIBDIR_FROM_PROGRAM).lexically_normal();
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
            // Without a further ':' the entry runs to the end of the list. For "/a:/b" the ends
            // are 2 and 5, and start then becomes 6, past the size of 5, which stops the loop.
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
    // A '/' must be refused because joining an absolute name to a directory would discard the
    // directory.
    if (fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    for (const auto& directory : m_directories) {
        const auto candidate = directory / fileName;
        std::error_code error;
        // With the error code passed in, a missing or unreadable directory counts as no match
        // instead of throwing, and the search goes on.
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace tavrin
