#include "sim/driver/SimDriver.h"

#include <cstring>
#include <stdexcept>

#include "sim/bus/SimBus.h"
#include "link/ListingFlags.h"

namespace tavrin {

namespace {

using sim::SimBus;
using sim::SimHandle;

// Serial-number buffer of a listing by index, and the longest serial text FT_OpenEx reads.
constexpr std::size_t kSerialBufferSize = 64;

SimHandle FromHandle(FT_HANDLE handle)
{
    return reinterpret_cast<SimHandle>(handle);
}

SimBus& Bus()
{
    return SimBus::Instance();
}

// Every operation starts here, so that a test can make the driver throw (SimBus).
SimBus& Driven()
{
    if (Bus().DriverMustThrow()) {
        throw std::runtime_error("simulated driver failure");
    }
    return Bus();
}

}  // namespace

std::unique_ptr<FtDriver> sim::CreateSimDriver()
{
    return std::make_unique<SimDriver>();
}

SimDriver::SimDriver()
{
    Bus().ConfigureFromEnvironment();
}

FT_STATUS SimDriver::FT_ListDevices(void* arg1, void* arg2, DWORD flags)
{
    SimBus& bus = Driven();
    const ListingRequest request = ReadListingFlags(flags);
    if (request == ListingRequest::Count) {
        return bus.CountAdapters(static_cast<DWORD*>(arg1));
    }
    if (request == ListingRequest::SerialNumber) {
        // The index travels in the pointer argument itself.
        const auto index = static_cast<DWORD>(reinterpret_cast<uintptr_t>(arg1));
        return bus.SerialNumberAt(index, static_cast<char*>(arg2), kSerialBufferSize);
    }
    return FT_NOT_SUPPORTED;  // listings by description or location are not offered
}

FT_STATUS SimDriver::FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle)
{
    SimBus& bus = Driven();
    if (flags != FT_OPEN_BY_SERIAL_NUMBER || arg == nullptr || handle == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    const char* serial = static_cast<const char*>(arg);
    const void* end = std::memchr(serial, '\0', kSerialBufferSize);
    if (end == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    SimHandle opened = 0;
    const FT_STATUS status =
        bus.Open(std::string_view(serial, static_cast<const char*>(end)), &opened);
    if (status == FT_OK) {
        *handle = reinterpret_cast<FT_HANDLE>(opened);
    }
    return status;
}

FT_STATUS SimDriver::FT_Close(FT_HANDLE handle)
{
    return Driven().Close(FromHandle(handle));
}

FT_STATUS SimDriver::FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data)
{
    return Driven().ReadEeprom(FromHandle(handle), data);
}

FT_STATUS SimDriver::FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data)
{
    return Driven().ProgramEeprom(FromHandle(handle), data);
}

FT_STATUS SimDriver::FT_SetBaudRate(FT_HANDLE handle, DWORD baudRate)
{
    return Driven().SetBaudRate(FromHandle(handle), baudRate);
}

FT_STATUS SimDriver::FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength,
                                               uint8_t stopBits, uint8_t parity)
{
    return Driven().SetDataCharacteristics(FromHandle(handle), wordLength, stopBits, parity);
}

FT_STATUS SimDriver::FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon,
                                       uint8_t xoff)
{
    return Driven().SetFlowControl(FromHandle(handle), flowControl, xon, xoff);
}

FT_STATUS SimDriver::FT_Purge(FT_HANDLE handle, DWORD mask)
{
    return Driven().Purge(FromHandle(handle), mask);
}

FT_STATUS SimDriver::FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs, DWORD writeTimeoutMs)
{
    return Driven().SetTimeouts(FromHandle(handle), readTimeoutMs, writeTimeoutMs);
}

FT_STATUS SimDriver::FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                  DWORD* eventWord)
{
    return Driven().GetStatus(FromHandle(handle), rxBytes, txBytes, eventWord);
}

FT_STATUS SimDriver::FT_Read(FT_HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead)
{
    return Driven().Read(FromHandle(handle), buffer, count, bytesRead);
}

FT_STATUS SimDriver::FT_Write(FT_HANDLE handle, const void* buffer, DWORD count,
                              DWORD* bytesWritten)
{
    return Driven().Write(FromHandle(handle), buffer, count, bytesWritten);
}

FT_STATUS SimDriver::FT_SetBreakOn(FT_HANDLE handle)
{
    return Driven().SetBreak(FromHandle(handle), true);
}

FT_STATUS SimDriver::FT_SetBreakOff(FT_HANDLE handle)
{
    return Driven().SetBreak(FromHandle(handle), false);
}

FT_STATUS SimDriver::FT_CyclePort(FT_HANDLE handle)
{
    return Driven().CyclePort(FromHandle(handle));
}

}  // namespace tavrin
