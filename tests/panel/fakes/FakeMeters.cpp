/*
 * Replaces both the library loader and the library itself with in-memory fakes for the panel's
 * tests. The services object holds a table from export names to function addresses; the panel
 * looks names up there and calls the functions it gets. Those functions log each call in the
 * shared FakeMeters instance and answer from the values a test has put there. That state outlives
 * a single services object, so a test that needs a clean start must call Reset().
 */
#include "fakes/FakeMeters.h"

#include <algorithm>

#include "logic/CommEntryPoints.h"

namespace tavrin::panel::testing {
namespace {

FakeMeters& Meters()
{
    return FakeMeters::Instance();
}

// Slots run from 0 to 254. Callers test this before indexing, because operator[] of a bitset or
// array is undefined past the end.
bool Valid(std::uint16_t index)
{
    return index < 255;
}

// Only logs the call: no meter value changes, so a test must set new values and the fresh bits
// itself.
std::int32_t FakeUpdateData()
{
    Meters().calls.push_back("UpdateData");
    return 1;
}

std::int32_t FakeGetNumDevicesConnected()
{
    Meters().calls.push_back("GetNumDevicesConnected");
    return Meters().count;
}

std::int32_t FakeDeviceActive(std::uint16_t index)
{
    Meters().calls.push_back("DeviceActive(" + std::to_string(index) + ")");
    return Valid(index) && Meters().active[index] ? 1 : 0;
}

std::int32_t FakeSetHexMode(std::uint16_t index)
{
    Meters().calls.push_back("SetHexMode(" + std::to_string(index) + ")");
    return Valid(index) && Meters().active[index] ? 1 : 0;
}

std::int32_t FakeGetFiveFreqSetPoints(std::uint16_t index, std::uint16_t* o1, std::uint16_t* o2,
                                      std::uint16_t* o3, std::uint16_t* o4, std::uint16_t* o5)
{
    Meters().calls.push_back("GetFiveFreqSetPoints(" + std::to_string(index) + ")");
    if (!Valid(index) || !Meters().active[index]) {
        return 0;  // outputs untouched, as the library leaves them
    }
    const auto& values = Meters().setPoints[index];
    *o1 = values[0];
    *o2 = values[1];
    *o3 = values[2];
    *o4 = values[3];
    *o5 = values[4];
    // Read before it is cleared, so one refresh is reported once: two reads in a row return 1 and
    // then 0, though both fill the outputs.
    const bool fresh = Meters().fresh[index];
    Meters().fresh[index] = false;
    return fresh ? 1 : 0;
}

// The write is recorded even when the slot is invalid or inactive and the result is 0. It does not
// change setPoints, so a later read still gives the old options.
std::int32_t FakeSetFiveFreqSetPoints(std::uint16_t index, std::uint16_t slot, std::uint16_t value)
{
    Meters().calls.push_back("SetFiveFreqSetPoints(" + std::to_string(index) + ")");
    Meters().writes.push_back({index, slot, value});
    return Valid(index) && Meters().active[index] ? 1 : 0;
}

// Stands for every bound export the panel never calls; a call shows up in the log.
std::int32_t FakeUncalled()
{
    Meters().calls.push_back("uncalled export");
    return 0;
}

template <typename Function>
void* Address(Function* function)
{
    // C++ supports this cast only conditionally, but platforms with dlsym depend on it.
    return reinterpret_cast<void*>(function);
}

int handle;  // a non-null library handle

}  // namespace

FakeMeters& FakeMeters::Instance()
{
    static FakeMeters meters;
    return meters;
}

// Assigns over the instance in place, so references to it stay valid while the meters, log and
// writes are cleared.
void FakeMeters::Reset()
{
    *this = FakeMeters{};
}

std::vector<std::string> FakeMeters::Requests() const
{
    std::vector<std::string> requests;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(requests), [](const auto& call) {
        return call != "UpdateData" && call != "GetNumDevicesConnected" &&
               call.rfind("DeviceActive(", 0) != 0;
    });
    return requests;
}

FakeLibraryServices::FakeLibraryServices() : versionInfo(Record(1, 0, 1, 0))
{
#define TAVRIN_TEST_UNCALLED(name) exports[#name] = Address(FakeUncalled);
    // Fills in every bound name first. The six assignments below must come after it, or they would
    // be overwritten with FakeUncalled.
    TAVRIN_PANEL_ENTRY_POINTS(TAVRIN_TEST_UNCALLED)
#undef TAVRIN_TEST_UNCALLED
    exports["UpdateData"] = Address(FakeUpdateData);
    exports["GetNumDevicesConnected"] = Address(FakeGetNumDevicesConnected);
    exports["DeviceActive"] = Address(FakeDeviceActive);
    exports["SetHexMode"] = Address(FakeSetHexMode);
    exports["GetFiveFreqSetPoints"] = Address(FakeGetFiveFreqSetPoints);
    exports["SetFiveFreqSetPoints"] = Address(FakeSetFiveFreqSetPoints);
}

std::vector<std::byte> FakeLibraryServices::Record(std::uint16_t a, std::uint16_t b,
                                                   std::uint16_t c, std::uint16_t d)
{
    // Two parts to a word: 1, 0, 1, 0 gives 0x00010000 for both ms and ls.
    const std::uint32_t ms = (std::uint32_t{a} << 16) | b;
    const std::uint32_t ls = (std::uint32_t{c} << 16) | d;
    const std::array<std::uint32_t, 13> words = {0xFEEF04BDu, 0x00010000u, ms, ls, ms, ls, 0x3Fu,
                                                 0,           0,           2,  0,  0,  0};
    std::vector<std::byte> bytes;
    for (std::uint32_t word : words) {
        // Lowest byte first, so the signature is stored as BD 04 EF FE; 13 words make 52 bytes.
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::byte>((word >> (8 * i)) & 0xFFu));
        }
    }
    return bytes;
}

std::uint32_t FakeLibraryServices::VersionInfoSize(std::string_view)
{
    return static_cast<std::uint32_t>(versionInfo.size());
}

bool FakeLibraryServices::ReadVersionInfo(std::string_view, std::span<std::byte> buffer)
{
    // A larger buffer is accepted, and its bytes past the record stay as they were.
    if (buffer.size() < versionInfo.size()) {
        return false;
    }
    std::copy(versionInfo.begin(), versionInfo.end(), buffer.begin());
    return true;
}

bool FakeLibraryServices::QueryVersionValue(std::span<const std::byte> info,
                                            std::string_view subBlock, const std::byte** value,
                                            std::uint32_t* length)
{
    // On failure both outputs are left alone. On success they describe the caller's whole buffer,
    // and the signature is not checked.
    if (subBlock != "\\" || info.empty()) {
        return false;
    }
    *value = info.data();
    *length = static_cast<std::uint32_t>(info.size());
    return true;
}

void* FakeLibraryServices::LoadLibrary(std::string_view fileName)
{
    // Logged before the outcome is decided, so failed attempts are listed too.
    loaded.emplace_back(fileName);
    return loadFails ? nullptr : &handle;
}

std::uint32_t FakeLibraryServices::LastError()
{
    // Returns the preset code even after a successful load, so it has meaning only after a null
    // handle.
    return loadError;
}

void* FakeLibraryServices::FindExport(void*, const char* name)
{
    const auto found = exports.find(name);
    return found == exports.end() ? nullptr : found->second;
}

}  // namespace tavrin::panel::testing
