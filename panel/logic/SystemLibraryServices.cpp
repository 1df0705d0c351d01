#include "logic/LibraryServices.h"

#include <utility>

#include "loader/LibraryLoader.h"
#include "loader/VersionInfo.h"

namespace tavrin::panel {

SystemLibraryServices::SystemLibraryServices(LibrarySearch search) : m_search(std::move(search)) {}

std::uint32_t SystemLibraryServices::VersionInfoSize(std::string_view fileName)
{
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

}  // namespace tavrin::panel
