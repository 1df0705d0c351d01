// A driver that hands every operation on to another one, its target, and sees each status on
// its way back: the shape of a driver that adds something to another (a trace, a test's hook)
// or that picks the driver that serves (the vendor's library, or none when it is missing).
#pragma once

#include <string>

#include "link/FtDriver.h"

namespace tavrin {

class ForwardingDriver : public FtDriver {
public:
    FT_STATUS FT_ListDevices(void* arg1, void* arg2, DWORD flags) override
    {
        return Passed("FT_ListDevices", Target().FT_ListDevices(arg1, arg2, flags));
    }
    FT_STATUS FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) override
    {
        return Passed("FT_OpenEx", Target().FT_OpenEx(arg, flags, handle));
    }
    FT_STATUS FT_Close(FT_HANDLE handle) override
    {
        return Passed("FT_Close", Target().FT_Close(handle));
    }
    FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data) override
    {
        return Passed("FT_EE_Read", Target().FT_EE_Read(handle, data));
    }
    FT_STATUS FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data) override
    {
        return Passed("FT_EE_Program", Target().FT_EE_Program(handle, data));
    }
    FT_STATUS FT_SetBaudRate(FT_HANDLE handle, DWORD baudRate) override
    {
        return Passed("FT_SetBaudRate", Target().FT_SetBaudRate(handle, baudRate));
    }
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits,
                                        uint8_t parity) override
    {
        return Passed("FT_SetDataCharacteristics",
                      Target().FT_SetDataCharacteristics(handle, wordLength, stopBits, parity));
    }
    FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon,
                                uint8_t xoff) override
    {
        return Passed("FT_SetFlowControl",
                      Target().FT_SetFlowControl(handle, flowControl, xon, xoff));
    }
    FT_STATUS FT_Purge(FT_HANDLE handle, DWORD mask) override
    {
        return Passed("FT_Purge", Target().FT_Purge(handle, mask));
    }
    FT_STATUS FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs, DWORD writeTimeoutMs) override
    {
        return Passed("FT_SetTimeouts",
                      Target().FT_SetTimeouts(handle, readTimeoutMs, writeTimeoutMs));
    }
    FT_STATUS FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                           DWORD* eventWord) override
    {
        return Passed("FT_GetStatus", Target().FT_GetStatus(handle, rxBytes, txBytes, eventWord));
    }
    FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead) override
    {
        return Passed("FT_Read", Target().FT_Read(handle, buffer, count, bytesRead));
    }
    FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, DWORD count,
                       DWORD* bytesWritten) override
    {
        return Passed("FT_Write", Target().FT_Write(handle, buffer, count, bytesWritten));
    }
    FT_STATUS FT_SetBreakOn(FT_HANDLE handle) override
    {
        return Passed("FT_SetBreakOn", Target().FT_SetBreakOn(handle));
    }
    FT_STATUS FT_SetBreakOff(FT_HANDLE handle) override
    {
        return Passed("FT_SetBreakOff", Target().FT_SetBreakOff(handle));
    }
    FT_STATUS FT_CyclePort(FT_HANDLE handle) override
    {
        return Passed("FT_CyclePort", Target().FT_CyclePort(handle));
    }

    std::string LastFailureText() override { return Target().LastFailureText(); }

protected:
    // The driver that serves the next operation.
    virtual FtDriver& Target() = 0;
    // Each status on its way back to the caller, with the name of the operation that gave it.
    virtual FT_STATUS Passed(const char* /*operation*/, FT_STATUS status) { return status; }
};

}  // namespace tavrin
