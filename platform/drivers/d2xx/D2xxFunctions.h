// The operations of the vendor's D2XX driver library (ftd2xx.dll) as it exports them: by
// undecorated name, with the WINAPI convention (the callee pops its arguments on 32-bit
// Windows). Our own declarations, written from the driver interface of link/FtDriver.h, whose
// arguments and status values they keep.
#pragma once

#include <windows.h>

#include <optional>

#include "link/FtDriver.h"
#include "win/LoadedModule.h"

namespace tavrin::d2xx {

using ListDevicesFunction = FT_STATUS(WINAPI*)(void* arg1, void* arg2, DWORD flags);
using OpenExFunction = FT_STATUS(WINAPI*)(void* arg, DWORD flags, FT_HANDLE* handle);
using HandleFunction = FT_STATUS(WINAPI*)(FT_HANDLE handle);
using ProgramDataFunction = FT_STATUS(WINAPI*)(FT_HANDLE handle, FT_PROGRAM_DATA* data);
using SetBaudRateFunction = FT_STATUS(WINAPI*)(FT_HANDLE handle, DWORD baudRate);
using SetDataCharacteristicsFunction = FT_STATUS(WINAPI*)(FT_HANDLE handle, uint8_t wordLength,
                                                          uint8_t stopBits, uint8_t parity);
using SetFlowControlFunction = FT_STATUS(WINAPI*)(FT_HANDLE handle, uint16_t flowControl,
                                                  uint8_t xon, uint8_t xoff);
using PurgeFunction = FT_STATUS(WINAPI*)(FT_HANDLE handle, DWORD mask);
using SetTimeoutsFunction = FT_STATUS(WINAPI*)(FT_HANDLE handle, DWORD readTimeoutMs,
                                               DWORD writeTimeoutMs);
using GetStatusFunction = FT_STATUS(WINAPI*)(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                             DWORD* eventWord);
using ReadFunction = FT_STATUS(WINAPI*)(FT_HANDLE handle, void* buffer, DWORD count,
                                        DWORD* bytesRead);
using WriteFunction = FT_STATUS(WINAPI*)(FT_HANDLE handle, const void* buffer, DWORD count,
                                         DWORD* bytesWritten);

// Every operation the library uses, bound from one loaded driver library.
struct Functions {
    ListDevicesFunction ListDevices = nullptr;
    OpenExFunction OpenEx = nullptr;
    HandleFunction Close = nullptr;
    ProgramDataFunction EE_Read = nullptr;
    ProgramDataFunction EE_Program = nullptr;
    SetBaudRateFunction SetBaudRate = nullptr;
    SetDataCharacteristicsFunction SetDataCharacteristics = nullptr;
    SetFlowControlFunction SetFlowControl = nullptr;
    PurgeFunction Purge = nullptr;
    SetTimeoutsFunction SetTimeouts = nullptr;
    GetStatusFunction GetStatus = nullptr;
    ReadFunction Read = nullptr;
    WriteFunction Write = nullptr;
    HandleFunction SetBreakOn = nullptr;
    HandleFunction SetBreakOff = nullptr;
    HandleFunction CyclePort = nullptr;
};

// Every operation looked up by its name; nothing when the library lacks any one of them.
std::optional<Functions> BindFunctions(const win::LoadedModule& library);

}  // namespace tavrin::d2xx
