// The adapter driver over a DLL that exports the vendor's D2XX operations (D2xxFunctions.h):
// ftd2xx.dll for real adapters, TavrinSim.dll for simulated ones.
//
// The DLL is loaded on the first call, not when the driver is made: the driver is made while
// the library itself is being loaded, when Windows holds its loader lock and loading another
// library is not safe. Until then, and for good when the DLL is missing or lacks one of the
// operations, the driver behaves as one without adapters. Calls are serialised by the
// library, so the first-call binding needs no lock of its own.
#pragma once

#include <functional>
#include <memory>

#include "drivers/d2xx/D2xxFunctions.h"
#include "link/FtDriver.h"
#include "win/LoadedModule.h"

namespace tavrin {

class D2xxDriver final : public FtDriver {
public:
    using Loader = std::function<win::LoadedModule()>;
    explicit D2xxDriver(Loader load);

    FT_STATUS FT_ListDevices(void* arg1, void* arg2, DWORD flags) override;
    FT_STATUS FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) override;
    FT_STATUS FT_Close(FT_HANDLE handle) override;
    FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data) override;
    FT_STATUS FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data) override;
    FT_STATUS FT_SetBaudRate(FT_HANDLE handle, DWORD baudRate) override;
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits,
                                        uint8_t parity) override;
    FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon,
                                uint8_t xoff) override;
    FT_STATUS FT_Purge(FT_HANDLE handle, DWORD mask) override;
    FT_STATUS FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs, DWORD writeTimeoutMs) override;
    FT_STATUS FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                           DWORD* eventWord) override;
    FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead) override;
    FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, DWORD count,
                       DWORD* bytesWritten) override;
    FT_STATUS FT_SetBreakOn(FT_HANDLE handle) override;
    FT_STATUS FT_SetBreakOff(FT_HANDLE handle) override;
    FT_STATUS FT_CyclePort(FT_HANDLE handle) override;

private:
    // The bound operations, or null when the DLL cannot serve.
    const d2xx::Functions* Bound();

    Loader m_load;
    bool m_loadTried = false;
    win::LoadedModule m_library;
    d2xx::Functions m_functions;
    bool m_bound = false;
    std::unique_ptr<FtDriver> m_absent;  // answers while no DLL serves: no adapters
};

}  // namespace tavrin
