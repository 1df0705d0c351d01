/*
 * Forwards each service to the loader's free functions. The calls that take a file name share the
 * one search given at construction, so the version check and the load look in the same folders.
 * Before sizing the version information or loading, a missing file is reported on stderr; the call
 * then goes on and returns the loader's own result.
 */
#include "logic/LibraryServices.h"

#include <cstdio>
#include <string>
#include <utility>

#include "loader/LibraryLoader.h"
#include "loader/VersionInfo.h"

namespace tavrin::panel {

SystemLibraryServices::SystemLibraryServices(LibrarySearch search) : m_search(std::move(search)) {}

std::uint32_t SystemLibraryServices::VersionInfoSize(std::string_view fileName)
{
    SayWhereItLookedIfMissing(fileName);
    // The namespace must be spelled out: inside this method the plain name would find the member
    // itself, which takes no search.
    return tavrin::VersionInfoSize(fileName, m_search);
}

bool SystemLibraryServices::ReadVersionInfo(std::string_view fileName, std::span<std::byte> buffer)
{
    return tavrin::ReadVersionInfo(fileName, m_search, buffer);
}

bool SystemLibraryServices::QueryVersionValue(std::span<const std::byte> info,
                                              std::string_view subBlock, const std::byte** value,
                                              std::uint32_t* length)
{
    return tavrin::QueryVersionValue(info, subBlock, value, length);
}

void* SystemLibraryServices::LoadLibrary(std::string_view fileName)
{
    SayWhereItLookedIfMissing(fileName);
    return LoadLibraryFile(fileName, m_search);
}

std::uint32_t SystemLibraryServices::LastError()
{
    return LastLoadError();
}

void* SystemLibraryServices::FindExport(void* library, const char* name)
{
    return tavrin::FindExport(library, name);
}

// The message box names no folder, so the search's path goes to stderr for whoever started the
// program from a terminal or reads its log.
void SystemLibraryServices::SayWhereItLookedIfMissing(std::string_view fileName)
{
    // The flag is set only by a miss, so one object reports at most once, even if a second file
    // name is missing too.
    if (m_saidWhereItLooked || m_search.Find(fileName)) {
        return;
    }
    m_saidWhereItLooked = true;
    std::string folders;
    for (const auto& directory : m_search.Directories()) {
        folders += (folders.empty() ? "" : ", ") + directory.string();
    }
    // A string_view need not end in a null, hence the explicit length.
    std::fprintf(stderr,
                 "QX7300ControlPanel: %.*s not found; looked in %s (never in the current "
                 "directory)\n",
                 static_cast<int>(fileName.size()), fileName.data(),
                 folders.empty() ? "no folder" : folders.c_str());
}

}  // namespace tavrin::panel
