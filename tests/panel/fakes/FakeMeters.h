#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "logic/LibraryServices.h"

namespace tavrin::panel::testing {

// Meters as the panel sees them through the library's six exports it calls. Plain function
// pointers cannot carry state, so the fake exports work on this one shared instance.
struct FakeMeters {
    struct Write {
        std::uint16_t index;
        std::uint16_t slot;
        std::uint16_t value;
        bool operator==(const Write&) const = default;
    };

    std::uint16_t count = 0;  // GetNumDevicesConnected
    std::bitset<255> active;  // DeviceActive
    // The library's copy of each meter's options, and whether a reply refreshed it since the
    // last GetFiveFreqSetPoints (its result).
    std::array<std::array<std::uint16_t, 5>, 255> setPoints{};
    std::bitset<255> fresh;
    std::vector<std::string> calls;  // "UpdateData", "SetHexMode(3)", ...
    std::vector<Write> writes;       // SetFiveFreqSetPoints

    static FakeMeters& Instance();
    void Reset();
    // The calls other than UpdateData, GetNumDevicesConnected and DeviceActive.
    std::vector<std::string> Requests() const;
};

// Version information, loading and lookup over the fake exports above, with no file at all.
// Each step can be made to fail.
class FakeLibraryServices : public LibraryServices {
public:
    FakeLibraryServices();

    std::vector<std::byte> versionInfo;  // empty: no version information
    bool loadFails = false;
    std::uint32_t loadError = 126;
    std::map<std::string, void*> exports;  // all 71 bound names, unless a test removes one

    // A 52-byte fixed version record for a.b.c.d.
    static std::vector<std::byte> Record(std::uint16_t a, std::uint16_t b, std::uint16_t c,
                                         std::uint16_t d);

    std::uint32_t VersionInfoSize(std::string_view fileName) override;
    bool ReadVersionInfo(std::string_view fileName, std::span<std::byte> buffer) override;
    bool QueryVersionValue(std::span<const std::byte> info, std::string_view subBlock,
                           const std::byte** value, std::uint32_t* length) override;
    void* LoadLibrary(std::string_view fileName) override;
    std::uint32_t LastError() override;
    void* FindExport(void* library, const char* name) override;

    std::vector<std::string> loaded;  // file names handed to LoadLibrary
};

}  // namespace tavrin::panel::testing
