// The adapter driver's operations, with their calling conventions, over the simulated bus.
// The bus (libTavrinSim) holds the adapters; this class only unpacks the arguments.
//
// On Linux the communications library's sim backend makes its driver here, in libTavrinSim.
// On Windows the library binds the driver's operations that TavrinSim.dll exports under the
// vendor library's names (SimDriverExportsWindows.cpp), and every DLL that exports them makes
// its own driver.
#pragma once

#include <memory>

#include "link/FtDriver.h"
#include "sim/SimExport.h"

namespace tavrin {

class SimDriver final : public FtDriver {
public:
    SimDriver();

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

    // The simulated bus lists its adapters as they are: nothing to wait for.
    bool NeedsListingPauses() const override { return false; }
};

namespace sim {

// A driver over the process's simulated bus. The bus takes its adapters from TAVRIN_SIM the
// first time, unless a test has set it up already.
#if defined(_WIN32)
std::unique_ptr<FtDriver> CreateSimDriver();
#else
TAVRIN_SIM_API std::unique_ptr<FtDriver> CreateSimDriver();
#endif

}  // namespace sim

}  // namespace tavrin
