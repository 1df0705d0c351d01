/*
 * Puts a D2XX driver DLL behind the FtDriver interface, loading it on demand. D2xxDriver asks
 * Target() for the driver that serves a call; the first request runs the loader, binds the
 * operations and keeps either a BoundLibrary or the null driver. That choice lasts as long as the
 * D2xxDriver, so a DLL installed later is not noticed by it.
 */
#include "drivers/d2xx/D2xxDriver.h"

#include <utility>

#include "drivers/DriverFactory.h"
#include "drivers/d2xx/D2xxBackend.h"
#include "drivers/d2xx/D2xxFunctions.h"

namespace tavrin {

namespace {

// The operations of one loaded driver library, each handed the caller's arguments as they
// are: the library checks its own handles and arguments.
class BoundLibrary final : public FtDriver {
public:
    // Takes over the module together with the pointers bound from it, so both live and end in one
    // object.
    BoundLibrary(win::LoadedModule library, const d2xx::Functions& functions)
        : m_library(std::move(library)), m_functions(functions)
    {}

    FT_STATUS FT_ListDevices(void* arg1, void* arg2, DWORD flags) override
    {
        return m_functions.ListDevices(arg1, arg2, flags);
    }
    // The handle comes from the DLL itself and means something only to it. Because the target is
    // never replaced, later calls bring it back to the library that issued it.
    FT_STATUS FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) override
    {
        return m_functions.OpenEx(arg, flags, handle);
    }
    FT_STATUS FT_Close(FT_HANDLE handle) override { return m_functions.Close(handle); }
    FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data) override
    {
        return m_functions.EE_Read(handle, data);
    }
    FT_STATUS FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data) override
    {
        return m_functions.EE_Program(handle, data);
    }
    FT_STATUS FT_SetBaudRate(FT_HANDLE handle, DWORD baudRate) override
    {
        return m_functions.SetBaudRate(handle, baudRate);
    }
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits,
                                        uint8_t parity) override
    {
        return m_functions.SetDataCharacteristics(handle, wordLength, stopBits, parity);
    }
    FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon,
                                uint8_t xoff) override
    {
        return m_functions.SetFlowControl(handle, flowControl, xon, xoff);
    }
    FT_STATUS FT_Purge(FT_HANDLE handle, DWORD mask) override
    {
        return m_functions.Purge(handle, mask);
    }
    FT_STATUS FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs, DWORD writeTimeoutMs) override
    {
        return m_functions.SetTimeouts(handle, readTimeoutMs, writeTimeoutMs);
    }
    FT_STATUS FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                           DWORD* eventWord) override
    {
        return m_functions.GetStatus(handle, rxBytes, txBytes, eventWord);
    }
    // A read that times out can still return FT_OK with fewer bytes than asked for: of 64 wanted,
    // 10 may have come, and only bytesRead tells.
    FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead) override
    {
        return m_functions.Read(handle, buffer, count, bytesRead);
    }
    FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, DWORD count,
                       DWORD* bytesWritten) override
    {
        return m_functions.Write(handle, buffer, count, bytesWritten);
    }
    FT_STATUS FT_SetBreakOn(FT_HANDLE handle) override { return m_functions.SetBreakOn(handle); }
    FT_STATUS FT_SetBreakOff(FT_HANDLE handle) override { return m_functions.SetBreakOff(handle); }
    FT_STATUS FT_CyclePort(FT_HANDLE handle) override { return m_functions.CyclePort(handle); }

private:
    win::LoadedModule m_library;  // loaded while its operations may be called
    // Copied pointers into m_library's code; they must not be used once that module is unloaded.
    d2xx::Functions m_functions;
};

}  // namespace

// Only stores the loader; ftd2xx.dll is not touched until Target() first runs.
std::unique_ptr<FtDriver> CreateD2xxDriver()
{
    return std::make_unique<D2xxDriver>(
        [] { return win::LoadedModule::FromProgramOrSystemFolder(L"ftd2xx.dll"); });
}

D2xxDriver::D2xxDriver(Loader load) : m_load(std::move(load)) {}

D2xxDriver::~D2xxDriver() = default;

FtDriver& D2xxDriver::Target()
{
    // If the loader throws, m_target stays null and the next call tries again.
    if (m_target == nullptr) {
        win::LoadedModule library = m_load();
        // A module that did not load gives the same empty result as one lacking an operation, so a
        // single test below covers both.
        const auto functions =
            library ? d2xx::BindFunctions(library) : std::optional<d2xx::Functions>();
        if (functions) {
            // The pointers were bound before the move and stay valid, since the module they point
            // into is handed over with them.
            m_target = std::make_unique<BoundLibrary>(std::move(library), *functions);
        } else {
            m_target = CreateNullDriver();
        }
    }
    return *m_target;
}

FT_STATUS D2xxDriver::FT_Close(FT_HANDLE handle)
{
    // Answers before anything is forwarded, so a close at process end neither runs the loader nor
    // calls into the DLL.
    if (win::ProcessEnding()) {
        return FT_OK;
    }
    return ForwardingDriver::FT_Close(handle);
}

}  // namespace tavrin
