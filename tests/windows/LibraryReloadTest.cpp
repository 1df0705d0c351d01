// TavrinComm.dll loaded by a host at run time, unloaded and loaded again: a meter's name
// stays with its adapter in the registry, and unloading closes every link the library held.
// The library takes its simulated meters from TAVRIN_SIM (set by CTest), on the bus of the
// TavrinSim.dll that this program links.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "sim/bus/SimBus.h"
#include "windows/ScratchUserKey.h"

namespace tavrin::testing {
namespace {

constexpr const char* kSerial = "RELOAD01";  // the one adapter TAVRIN_SIM names

// The few exports this host uses, bound by name as a host that loads the library does.
class LoadedLibrary {
public:
    LoadedLibrary() : m_module(::LoadLibraryW(L"TavrinComm.dll"))
    {
        if (m_module != nullptr) {
            Bind(UpdateData, "UpdateData");
            Bind(DeviceActive, "DeviceActive");
            Bind(SetDeviceName, "SetDeviceName");
            Bind(GetDeviceName, "GetDeviceName");
        }
    }
    ~LoadedLibrary() { Unload(); }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool Bound() const { return UpdateData && DeviceActive && SetDeviceName && GetDeviceName; }
    void Unload()
    {
        if (m_module != nullptr) {
            ::FreeLibrary(m_module);
            m_module = nullptr;
        }
    }
    // Polls until slot 0 holds the meter; false when it never does.
    bool MeterActive()
    {
        for (int cycle = 0; cycle < 20; ++cycle) {
            UpdateData();
            if (DeviceActive(0) == 1) {
                return true;
            }
        }
        return false;
    }
    std::string Name()
    {
        char name[64] = {};
        return GetDeviceName(0, name, sizeof name) == 1 ? name : "<none>";
    }

    int32_t(__cdecl* UpdateData)() = nullptr;
    int32_t(__cdecl* DeviceActive)(uint16_t) = nullptr;
    int32_t(__cdecl* SetDeviceName)(uint16_t, const char*, uint16_t) = nullptr;
    int32_t(__cdecl* GetDeviceName)(uint16_t, char*, uint16_t) = nullptr;

private:
    template <typename Function>
    void Bind(Function& slot, const char* name)
    {
        slot = reinterpret_cast<Function>(
            reinterpret_cast<void (*)()>(::GetProcAddress(m_module, name)));
    }

    HMODULE m_module;
};

TEST(LibraryReloadTest, ANameSurvivesReloadingTheLibraryAndUnloadingClosesTheLink)
{
    const ScratchUserKey scratch;
    ASSERT_TRUE(scratch.Active());
    {
        LoadedLibrary library;
        ASSERT_TRUE(library.Bound());
        ASSERT_TRUE(library.MeterActive());
        EXPECT_EQ(library.Name(), kSerial);
        ASSERT_EQ(library.SetDeviceName(0, "Bench A", 7), 1);
        EXPECT_TRUE(sim::SimBus::Instance().IsOpen(kSerial));
    }
    EXPECT_EQ(::GetModuleHandleW(L"TavrinComm.dll"), nullptr) << "the library stayed loaded";
    EXPECT_FALSE(sim::SimBus::Instance().IsOpen(kSerial)) << "unloading left the link open";

    LoadedLibrary library;
    ASSERT_TRUE(library.Bound());
    ASSERT_TRUE(library.MeterActive());
    EXPECT_EQ(library.Name(), "Bench A");
}

}  // namespace
}  // namespace tavrin::testing
