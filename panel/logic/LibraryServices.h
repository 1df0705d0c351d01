#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "loader/LibrarySearch.h"

namespace tavrin::panel {

// What binding the library needs from the system: its version information, loading it, and
// finding its exports. Replaced in tests, which hand in tables of fake exports.
class LibraryServices {
public:
    virtual ~LibraryServices() = default;

    // Size of the file's version information; 0 when there is none.
    virtual std::uint32_t VersionInfoSize(std::string_view fileName) = 0;
    // Reads the version information into a buffer of at least that size.
    virtual bool ReadVersionInfo(std::string_view fileName, std::span<std::byte> buffer) = 0;
    // A block of version information read above ("\" is the fixed version record).
    virtual bool QueryVersionValue(std::span<const std::byte> info, std::string_view subBlock,
                                   const std::byte** value, std::uint32_t* length) = 0;
    // Loads the library; null on failure, with LastError() telling why.
    virtual void* LoadLibrary(std::string_view fileName) = 0;
    // 126 when the file was not found; another code when it was found but did not load.
    virtual std::uint32_t LastError() = 0;
    // The address of an export of a loaded library, or null.
    virtual void* FindExport(void* library, const char* name) = 0;
};

// The services of this system: our own version reader and loader, both searching the
// program's directory, LD_LIBRARY_PATH and the installed library directory. A library file
// found on none of them is reported on stderr with the folders tried.
class SystemLibraryServices final : public LibraryServices {
public:
    explicit SystemLibraryServices(LibrarySearch search);

    std::uint32_t VersionInfoSize(std::string_view fileName) override;
    bool ReadVersionInfo(std::string_view fileName, std::span<std::byte> buffer) override;
    bool QueryVersionValue(std::span<const std::byte> info, std::string_view subBlock,
                           const std::byte** value, std::uint32_t* length) override;
    void* LoadLibrary(std::string_view fileName) override;
    std::uint32_t LastError() override;
    void* FindExport(void* library, const char* name) override;

private:
    // When the file is on none of the search's folders, says on stderr which ones were tried.
    void SayWhereItLookedIfMissing(std::string_view fileName);

    LibrarySearch m_search;
    bool m_saidWhereItLooked = false;
};

}  // namespace tavrin::panel
