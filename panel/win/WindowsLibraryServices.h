#pragma once

#include <filesystem>
#include <string_view>

#include "logic/LibraryServices.h"

namespace tavrin::panel {

// Takes the current directory and PATH out of this process's DLL search, before anything is
// loaded: a TavrinComm.dll planted beside a document the user happens to work in must never
// be loaded. The program's own folder and the system folder are still searched.
void RestrictLibrarySearch();

// The services of Windows: the system's version information, loader and export lookup. The
// version information is read from the file the loader will take, in the program's folder or
// the system folder, so a file the loader would not take is not checked either.
class WindowsLibraryServices final : public LibraryServices {
public:
    std::uint32_t VersionInfoSize(std::string_view fileName) override;
    bool ReadVersionInfo(std::string_view fileName, std::span<std::byte> buffer) override;
    bool QueryVersionValue(std::span<const std::byte> info, std::string_view subBlock,
                           const std::byte** value, std::uint32_t* length) override;
    void* LoadLibrary(std::string_view fileName) override;
    std::uint32_t LastError() override;
    void* FindExport(void* library, const char* name) override;
};

// The file of that name that the restricted search finds first: in the program's folder, then
// in the system folder; empty when it is in neither.
std::filesystem::path FindInLibrarySearch(std::string_view fileName);

}  // namespace tavrin::panel
