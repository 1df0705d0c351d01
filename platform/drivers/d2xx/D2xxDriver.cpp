#include "drivers/d2xx/D2xxDriver.h"

#include <utility>

#include "drivers/DriverFactory.h"
#include "drivers/d2xx/D2xxBackend.h"

namespace tavrin {

std::unique_ptr<FtDriver> CreateD2xxDriver()
{
    return std::make_unique<D2xxDriver>(
        [] { return win::LoadedModule::FromProgramOrSystemFolder(L"ftd2xx.dll"); });
}

D2xxDriver::D2xxDriver(Loader load) : m_load(std::move(load)), m_absent(CreateNullDriver()) {}

const d2xx::Functions* D2xxDriver::Bound()
{
    if (!m_loadTried) {
        m_loadTried = true;
        m_library = m_load();
        if (m_library) {
            if (auto functions = d2xx::BindFunctions(m_library)) {
                m_functions = *functions;
                m_bound = true;
            } else {
                m_library = {};
            }
        }
    }
    return m_bound ? &m_functions : nullptr;
}

FT_STATUS D2xxDriver::FT_ListDevices(void* arg1, void* arg2, DWORD flags)
{
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr ? d2xx->ListDevices(arg1, arg2, flags)
                           : m_absent->FT_ListDevices(arg1, arg2, flags);
}

FT_STATUS D2xxDriver::FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle)
{
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr ? d2xx->OpenEx(arg, flags, handle)
                           : m_absent->FT_OpenEx(arg, flags, handle);
}

FT_STATUS D2xxDriver::FT_Close(FT_HANDLE handle)
{
    // Links still open when the process ends close with it (LoadedModule.h).
    if (win::ProcessEnding()) {
        return FT_OK;
    }
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr ? d2xx->Close(handle) : m_absent->FT_Close(handle);
}

FT_STATUS D2xxDriver::FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data)
{
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr ? d2xx->EE_Read(handle, data) : m_absent->FT_EE_Read(handle, data);
}

FT_STATUS D2xxDriver::FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data)
{
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr ? d2xx->EE_Program(handle, data) : m_absent->FT_EE_Program(handle, data);
}

FT_STATUS D2xxDriver::FT_SetBaudRate(FT_HANDLE handle, DWORD baudRate)
{
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr ? d2xx->SetBaudRate(handle, baudRate)
                           : m_absent->FT_SetBaudRate(handle, baudRate);
}

FT_STATUS D2xxDriver::FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength,
                                                uint8_t stopBits, uint8_t parity)
{
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr
               ? d2xx->SetDataCharacteristics(handle, wordLength, stopBits, parity)
               : m_absent->FT_SetDataCharacteristics(handle, wordLength, stopBits, parity);
}

FT_STATUS D2xxDriver::FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon,
                                        uint8_t xoff)
{
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr ? d2xx->SetFlowControl(handle, flowControl, xon, xoff)
                           : m_absent->FT_SetFlowControl(handle, flowControl, xon, xoff);
}

FT_STATUS D2xxDriver::FT_Purge(FT_HANDLE handle, DWORD mask)
{
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr ? d2xx->Purge(handle, mask) : m_absent->FT_Purge(handle, mask);
}

FT_STATUS D2xxDriver::FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs, DWORD writeTimeoutMs)
{
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr ? d2xx->SetTimeouts(handle, readTimeoutMs, writeTimeoutMs)
                           : m_absent->FT_SetTimeouts(handle, readTimeoutMs, writeTimeoutMs);
}

FT_STATUS D2xxDriver::FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                   DWORD* eventWord)
{
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr ? d2xx->GetStatus(handle, rxBytes, txBytes, eventWord)
                           : m_absent->FT_GetStatus(handle, rxBytes, txBytes, eventWord);
}

FT_STATUS D2xxDriver::FT_Read(FT_HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead)
{
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr ? d2xx->Read(handle, buffer, count, bytesRead)
                           : m_absent->FT_Read(handle, buffer, count, bytesRead);
}

FT_STATUS D2xxDriver::FT_Write(FT_HANDLE handle, const void* buffer, DWORD count,
                               DWORD* bytesWritten)
{
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr ? d2xx->Write(handle, buffer, count, bytesWritten)
                           : m_absent->FT_Write(handle, buffer, count, bytesWritten);
}

FT_STATUS D2xxDriver::FT_SetBreakOn(FT_HANDLE handle)
{
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr ? d2xx->SetBreakOn(handle) : m_absent->FT_SetBreakOn(handle);
}

FT_STATUS D2xxDriver::FT_SetBreakOff(FT_HANDLE handle)
{
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr ? d2xx->SetBreakOff(handle) : m_absent->FT_SetBreakOff(handle);
}

FT_STATUS D2xxDriver::FT_CyclePort(FT_HANDLE handle)
{
    const d2xx::Functions* d2xx = Bound();
    return d2xx != nullptr ? d2xx->CyclePort(handle) : m_absent->FT_CyclePort(handle);
}

}  // namespace tavrin
