// The adapter driver's operations as a Windows DLL exports them: the vendor's driver library
// ftd2xx.dll, and TavrinSim.dll, which offers the simulated bus the same way. Each operation
// goes by its undecorated name with the WINAPI convention (the callee pops its arguments on
// 32-bit Windows, where the compiler knows that convention as __stdcall). The binding of the
// d2xx backend and the exports of the simulated driver both take their types from here, so
// the two cannot differ.
#pragma once

#include "link/FtDriver.h"

#if defined(_WIN32)
#define TAVRIN_DRIVER_CALL __stdcall
#else
#define TAVRIN_DRIVER_CALL
#endif

namespace tavrin::d2xx {

using ListDevicesFunction = FT_STATUS(TAVRIN_DRIVER_CALL*)(void* arg1, void* arg2, DWORD flags);
using OpenExFunction = FT_STATUS(TAVRIN_DRIVER_CALL*)(void* arg, DWORD flags, FT_HANDLE* handle);
using HandleFunction = FT_STATUS(TAVRIN_DRIVER_CALL*)(FT_HANDLE handle);
using ProgramDataFunction = FT_STATUS(TAVRIN_DRIVER_CALL*)(FT_HANDLE handle, FT_PROGRAM_DATA* data);
using SetBaudRateFunction = FT_STATUS(TAVRIN_DRIVER_CALL*)(FT_HANDLE handle, DWORD baudRate);
using SetDataCharacteristicsFunction = FT_STATUS(TAVRIN_DRIVER_CALL*)(FT_HANDLE handle,
                                                                      uint8_t wordLength,
                                                                      uint8_t stopBits,
                                                                      uint8_t parity);
using SetFlowControlFunction = FT_STATUS(TAVRIN_DRIVER_CALL*)(FT_HANDLE handle,
                                                              uint16_t flowControl, uint8_t xon,
                                                              uint8_t xoff);
using PurgeFunction = FT_STATUS(TAVRIN_DRIVER_CALL*)(FT_HANDLE handle, DWORD mask);
using SetTimeoutsFunction = FT_STATUS(TAVRIN_DRIVER_CALL*)(FT_HANDLE handle, DWORD readTimeoutMs,
                                                           DWORD writeTimeoutMs);
using GetStatusFunction = FT_STATUS(TAVRIN_DRIVER_CALL*)(FT_HANDLE handle, DWORD* rxBytes,
                                                         DWORD* txBytes, DWORD* eventWord);
using ReadFunction = FT_STATUS(TAVRIN_DRIVER_CALL*)(FT_HANDLE handle, void* buffer, DWORD count,
                                                    DWORD* bytesRead);
using WriteFunction = FT_STATUS(TAVRIN_DRIVER_CALL*)(FT_HANDLE handle, const void* buffer,
                                                     DWORD count, DWORD* bytesWritten);

}  // namespace tavrin::d2xx
