// The adapter driver's operations over this process's simulated bus, exported as the vendor's
// driver library exports them: undecorated names, WINAPI convention (DriverExports.h).
// TavrinSim.dll exports them for the library's sim backend on Windows; the tests build a
// stand-in ftd2xx.dll from this same file, over the bus of the TavrinSim.dll it links.
//
// No C++ exception leaves these functions: each DLL has a runtime of its own, and an
// exception cannot be caught across that line. A failure inside reads as FT_OTHER_ERROR.
#include <memory>
#include <type_traits>

#include "link/driver/DriverExports.h"
#include "sim/driver/SimDriver.h"

// In the library's namespace, for its driver types; C linkage gives the plain names.
namespace tavrin {

namespace {

FtDriver& Driver()
{
    static const std::unique_ptr<FtDriver> driver = sim::CreateSimDriver();
    return *driver;
}

template <typename Body>
FT_STATUS Shielded(Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return FT_OTHER_ERROR;
    }
}

}  // namespace

extern "C" {

__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL
    FT_ListDevices(void* arg1, void* arg2, DWORD flags)
{
    return Shielded([&] { return Driver().FT_ListDevices(arg1, arg2, flags); });
}

__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL
    FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle)
{
    return Shielded([&] { return Driver().FT_OpenEx(arg, flags, handle); });
}

__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL FT_Close(FT_HANDLE handle)
{
    return Shielded([&] { return Driver().FT_Close(handle); });
}

__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL
    FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data)
{
    return Shielded([&] { return Driver().FT_EE_Read(handle, data); });
}

__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL
    FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data)
{
    return Shielded([&] { return Driver().FT_EE_Program(handle, data); });
}

__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL FT_SetBaudRate(FT_HANDLE handle, DWORD baudRate)
{
    return Shielded([&] { return Driver().FT_SetBaudRate(handle, baudRate); });
}

__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL
    FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits,
                              uint8_t parity)
{
    return Shielded(
        [&] { return Driver().FT_SetDataCharacteristics(handle, wordLength, stopBits, parity); });
}

__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL
    FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon, uint8_t xoff)
{
    return Shielded([&] { return Driver().FT_SetFlowControl(handle, flowControl, xon, xoff); });
}

__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL FT_Purge(FT_HANDLE handle, DWORD mask)
{
    return Shielded([&] { return Driver().FT_Purge(handle, mask); });
}

__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL
    FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs, DWORD writeTimeoutMs)
{
    return Shielded([&] { return Driver().FT_SetTimeouts(handle, readTimeoutMs, writeTimeoutMs); });
}

__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL
    FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes, DWORD* eventWord)
{
    return Shielded([&] { return Driver().FT_GetStatus(handle, rxBytes, txBytes, eventWord); });
}

__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL
    FT_Read(FT_HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead)
{
    return Shielded([&] { return Driver().FT_Read(handle, buffer, count, bytesRead); });
}

__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL
    FT_Write(FT_HANDLE handle, const void* buffer, DWORD count, DWORD* bytesWritten)
{
    return Shielded([&] { return Driver().FT_Write(handle, buffer, count, bytesWritten); });
}

__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL FT_SetBreakOn(FT_HANDLE handle)
{
    return Shielded([&] { return Driver().FT_SetBreakOn(handle); });
}

__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL FT_SetBreakOff(FT_HANDLE handle)
{
    return Shielded([&] { return Driver().FT_SetBreakOff(handle); });
}

// A stand-in driver library built without this operation shows that the library refuses a
// driver library that lacks one.
#ifndef TAVRIN_SIM_WITHOUT_CYCLE_PORT
__declspec(dllexport) FT_STATUS TAVRIN_DRIVER_CALL FT_CyclePort(FT_HANDLE handle)
{
    return Shielded([&] { return Driver().FT_CyclePort(handle); });
}
#endif

}  // extern "C"

// Each export has the type the library binds it as, convention included.
static_assert(std::is_same_v<decltype(&FT_ListDevices), d2xx::ListDevicesFunction>);
static_assert(std::is_same_v<decltype(&FT_OpenEx), d2xx::OpenExFunction>);
static_assert(std::is_same_v<decltype(&FT_Close), d2xx::HandleFunction>);
static_assert(std::is_same_v<decltype(&FT_EE_Read), d2xx::ProgramDataFunction>);
static_assert(std::is_same_v<decltype(&FT_EE_Program), d2xx::ProgramDataFunction>);
static_assert(std::is_same_v<decltype(&FT_SetBaudRate), d2xx::SetBaudRateFunction>);
static_assert(
    std::is_same_v<decltype(&FT_SetDataCharacteristics), d2xx::SetDataCharacteristicsFunction>);
static_assert(std::is_same_v<decltype(&FT_SetFlowControl), d2xx::SetFlowControlFunction>);
static_assert(std::is_same_v<decltype(&FT_Purge), d2xx::PurgeFunction>);
static_assert(std::is_same_v<decltype(&FT_SetTimeouts), d2xx::SetTimeoutsFunction>);
static_assert(std::is_same_v<decltype(&FT_GetStatus), d2xx::GetStatusFunction>);
static_assert(std::is_same_v<decltype(&FT_Read), d2xx::ReadFunction>);
static_assert(std::is_same_v<decltype(&FT_Write), d2xx::WriteFunction>);
static_assert(std::is_same_v<decltype(&FT_SetBreakOn), d2xx::HandleFunction>);
static_assert(std::is_same_v<decltype(&FT_SetBreakOff), d2xx::HandleFunction>);
#ifndef TAVRIN_SIM_WITHOUT_CYCLE_PORT
static_assert(std::is_same_v<decltype(&FT_CyclePort), d2xx::HandleFunction>);
#endif

}  // namespace tavrin
