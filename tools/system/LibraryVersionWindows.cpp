/*
 * Builds the version text through the Windows version API, from the path of the loaded DLL to its
 * version resource. Paths stay wide until the end, so that the file is found whatever characters
 * its path has, and only the finished text is narrowed.
 */
#include "system/LibraryVersion.h"

#include "win/ModulePath.h"

#include <windows.h>

#include <vector>

namespace tavrin::cli {

namespace {

// The program imports the library, so the system loaded it before main.
std::wstring LoadedLibraryFile()
{
    // This call does not add a reference to the module, so the handle must not be freed.
    const HMODULE library = ::GetModuleHandleW(L"TavrinComm.dll");
    return library != nullptr ? win::ModuleFilePath(library) : std::wstring();
}

std::string VersionOf(const std::wstring& file)
{
    DWORD ignored = 0;
    std::vector<std::byte> info(::GetFileVersionInfoSizeW(file.c_str(), &ignored));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // An empty buffer means that the size query failed. The later calls rely on the earlier ones,
    // and the fields are read only when the whole fixed block is there.
    if (info.empty() ||
        !::GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(info.size()), info.data()) ||
        !::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        return "(no version record)";
    }
    // Each 32-bit half packs two 16-bit numbers, high word first: 0x00010000 and 0x00010000 give
    // 1.0.1.0.
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionLS));
}

// Narrow text as the C runtime prints it: in the system's ANSI code page.
std::string ConsoleText(const std::wstring& text)
{
    // The first call only measures. As the length is passed in, no terminating null is counted;
    // empty text or a failure gives 0 and so an empty string.
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), converted.data(),
                          size, nullptr, nullptr);
    return converted;
}

}  // namespace

std::string LibraryVersionText()
{
    const std::wstring file = LoadedLibraryFile();
    if (file.empty()) {
        return "TavrinComm (the library file is unknown)";
    }
    return "TavrinComm " + VersionOf(file) + " (" + ConsoleText(file) + ")";
}

}  // namespace tavrin::cli
