/*
 * Gives the panel a DLL's version information, its module handle and its exports. The version
 * calls first resolve the plain file name to a full path with FindInLibrarySearch, while
 * LoadLibrary hands the plain name to the system. For both to mean the same file,
 * RestrictLibrarySearch has to run first and the folder order here has to match the loader's.
 */
#include "win/WindowsLibraryServices.h"

#include <string>

#include "win/ModulePath.h"
#include "win/WindowsApi.h"

namespace tavrin::panel {
namespace {

std::wstring Wide(std::string_view text)
{
    return std::wstring(text.begin(), text.end());  // file names and block paths are ASCII
}

std::filesystem::path ProgramFolder()
{
    return std::filesystem::path(win::ModuleFilePath(nullptr)).parent_path();
}

std::filesystem::path SystemFolder()
{
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    // On success the length leaves out the terminator; when the buffer is too small it is the size
    // needed. MAX_PATH or more therefore means path was not filled.
    return length == 0 || length >= MAX_PATH ? std::filesystem::path()
                                             : std::filesystem::path(path);
}

}  // namespace

void RestrictLibrarySearch()
{
    // The program's folder, the system folder and folders added with AddDllDirectory. Where
    // the system lacks that call, the empty DLL directory at least drops the current one.
    if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) {
        SetDllDirectoryW(L"");
    }
}

std::filesystem::path FindInLibrarySearch(std::string_view fileName)
{
    for (const auto& folder : {ProgramFolder(), SystemFolder()}) {
        if (folder.empty()) {
            continue;
        }
        // With an error code the check does not throw: a path that cannot be examined counts as no
        // file, and the search moves on to the next folder.
        std::error_code error;
        const auto path = folder / Wide(fileName);
        if (std::filesystem::is_regular_file(path, error)) {
            return path;
        }
    }
    return {};
}

std::uint32_t WindowsLibraryServices::VersionInfoSize(std::string_view fileName)
{
    const auto path = FindInLibrarySearch(fileName);
    if (path.empty()) {
        // 0 stands both for a file not found and for one without version information.
        return 0;
    }
    DWORD ignored = 0;
    return GetFileVersionInfoSizeW(path.c_str(), &ignored);
}

bool WindowsLibraryServices::ReadVersionInfo(std::string_view fileName, std::span<std::byte> buffer)
{
    const auto path = FindInLibrarySearch(fileName);
    return !path.empty() && GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(buffer.size()),
                                                buffer.data()) != 0;
}

bool WindowsLibraryServices::QueryVersionValue(std::span<const std::byte> info,
                                               std::string_view subBlock, const std::byte** value,
                                               std::uint32_t* length)
{
    // The value found points into info, so it is valid only as long as that buffer.
    void* found = nullptr;
    UINT foundLength = 0;
    if (!VerQueryValueW(info.data(), Wide(subBlock).c_str(), &found, &foundLength)) {
        return false;
    }
    *value = static_cast<const std::byte*>(found);
    *length = foundLength;
    return true;
}

void* WindowsLibraryServices::LoadLibrary(std::string_view fileName)
{
    // By its plain name, along the search RestrictLibrarySearch() left.
    return LoadLibraryW(Wide(fileName).c_str());
}

std::uint32_t WindowsLibraryServices::LastError()
{
    // To be read straight after the call that failed, since later Windows calls on the same thread
    // may overwrite it.
    return GetLastError();
}

void* WindowsLibraryServices::FindExport(void* library, const char* name)
{
    // Null when the library has no export of that name.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace tavrin::panel
