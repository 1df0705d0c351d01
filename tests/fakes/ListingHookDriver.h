// Any driver, with a hook before each listing by index: the moment of a growth pass at which
// tests pull adapters. The documented timing pauses there and the fast timing does not, so the
// hook sits on the listing itself, where both timings reach it alike. Whether the scan must
// pause before a listing is what the driver says, unless the test says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "link/FtDriver.h"

namespace tavrin::testing {

class ListingHookDriver final : public FtDriver {
public:
    explicit ListingHookDriver(FtDriver& driver)
        : needsListingPauses(driver.NeedsListingPauses()), m_driver(driver)
    {}

    // Runs before each listing by index, with the number of the listing by index since the
    // hook was set.
    void BeforeListingIndex(std::function<void(int)> hook)
    {
        m_hook = std::move(hook);
        m_listings = 0;
    }

    FT_STATUS FT_ListDevices(void* arg1, void* arg2, DWORD flags) override
    {
        if ((flags & FT_LIST_BY_INDEX) != 0 && m_hook) {
            m_hook(m_listings++);
        }
        return m_driver.FT_ListDevices(arg1, arg2, flags);
    }
    FT_STATUS FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) override
    {
        return m_driver.FT_OpenEx(arg, flags, handle);
    }
    FT_STATUS FT_Close(FT_HANDLE handle) override { return m_driver.FT_Close(handle); }
    FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data) override
    {
        return m_driver.FT_EE_Read(handle, data);
    }
    FT_STATUS FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data) override
    {
        return m_driver.FT_EE_Program(handle, data);
    }
    FT_STATUS FT_SetBaudRate(FT_HANDLE handle, DWORD baudRate) override
    {
        return m_driver.FT_SetBaudRate(handle, baudRate);
    }
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits,
                                        uint8_t parity) override
    {
        return m_driver.FT_SetDataCharacteristics(handle, wordLength, stopBits, parity);
    }
    FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon,
                                uint8_t xoff) override
    {
        return m_driver.FT_SetFlowControl(handle, flowControl, xon, xoff);
    }
    FT_STATUS FT_Purge(FT_HANDLE handle, DWORD mask) override
    {
        return m_driver.FT_Purge(handle, mask);
    }
    FT_STATUS FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs, DWORD writeTimeoutMs) override
    {
        return m_driver.FT_SetTimeouts(handle, readTimeoutMs, writeTimeoutMs);
    }
    FT_STATUS FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                           DWORD* eventWord) override
    {
        return m_driver.FT_GetStatus(handle, rxBytes, txBytes, eventWord);
    }
    FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead) override
    {
        return m_driver.FT_Read(handle, buffer, count, bytesRead);
    }
    FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, DWORD count,
                       DWORD* bytesWritten) override
    {
        return m_driver.FT_Write(handle, buffer, count, bytesWritten);
    }
    FT_STATUS FT_SetBreakOn(FT_HANDLE handle) override { return m_driver.FT_SetBreakOn(handle); }
    FT_STATUS FT_SetBreakOff(FT_HANDLE handle) override { return m_driver.FT_SetBreakOff(handle); }
    FT_STATUS FT_CyclePort(FT_HANDLE handle) override { return m_driver.FT_CyclePort(handle); }
    bool NeedsListingPauses() const override { return needsListingPauses; }

    bool needsListingPauses;

private:
    FtDriver& m_driver;
    std::function<void(int)> m_hook;
    int m_listings = 0;
};

}  // namespace tavrin::testing
