// What the backends of the adapter driver that keep their own handles share: the table of
// open handles, the checks of the caller's arguments, the reading of the listing flags, and
// the dispatch of each operation to the port behind its handle (DriverPort.h). A backend
// supplies only what differs: how it counts and lists its adapters, how it opens one, and the
// port that does the work.
//
// What a caller may rely on, whatever the backend:
// - A listing answers the two requests of ListingFlags.h, the count and the serial number at
//   an index, copied bounded by its 64-byte buffer and always terminated; any other request
//   is FT_NOT_SUPPORTED.
// - FT_OpenEx opens by serial number only (FT_OPEN_BY_SERIAL_NUMBER), a text that ends
//   within 64 bytes.
// - Handles are numbers that the driver never hands out twice: an unknown, closed or stale
//   handle gives FT_INVALID_HANDLE, never another adapter's port. A handle is forgotten once
//   its close succeeds.
// - A null pointer where an operation writes or reads, bytes to read or write without a
//   buffer, and data characteristics the chip does not have give FT_INVALID_PARAMETER,
//   before the backend is asked.
// Like the library, one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "link/FtDriver.h"
#include "link/ProgramDataBlock.h"
#include "link/driver/DriverPort.h"

namespace tavrin {

// The serial-number buffer of a listing by index, as large as the program-data block's; an open
// reads its serial number from a text that ends within as many bytes.
inline constexpr std::size_t kSerialNumberArgumentSize = program_data::kSerialNumberSize;

class DriverBase : public FtDriver {
public:
    FT_STATUS FT_ListDevices(void* arg1, void* arg2, DWORD flags) final;
    FT_STATUS FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) final;
    FT_STATUS FT_Close(FT_HANDLE handle) final;
    FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data) final;
    FT_STATUS FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data) final;
    FT_STATUS FT_SetBaudRate(FT_HANDLE handle, DWORD baudRate) final;
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits,
                                        uint8_t parity) final;
    FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon,
                                uint8_t xoff) final;
    FT_STATUS FT_Purge(FT_HANDLE handle, DWORD mask) final;
    FT_STATUS FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs, DWORD writeTimeoutMs) final;
    FT_STATUS FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                           DWORD* eventWord) final;
    FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead) final;
    FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, DWORD count,
                       DWORD* bytesWritten) final;
    FT_STATUS FT_SetBreakOn(FT_HANDLE handle) final;
    FT_STATUS FT_SetBreakOff(FT_HANDLE handle) final;
    FT_STATUS FT_CyclePort(FT_HANDLE handle) final;

    std::string LastFailureText() final { return m_failureText; }

protected:
    // The number of adapters listed now.
    virtual FT_STATUS CountAdapters(DWORD& count) = 0;
    // The serial number of the adapter at `index` of the listing (FT_DEVICE_NOT_FOUND past
    // its end); the driver hands out at most 63 characters of it.
    virtual FT_STATUS SerialNumberAt(DWORD index, std::string& serialNumber) = 0;
    // Opens the adapter with this serial number into `port`.
    virtual FT_STATUS Open(std::string_view serialNumber, std::unique_ptr<DriverPort>& port) = 0;

    // Drops every handle. The table goes after the backend's own members, so a backend whose
    // ports use those members calls this from its destructor.
    void DropAllHandles() { m_ports.clear(); }

private:
    // Runs `operation` on the port behind the handle, or says the handle is unknown; keeps
    // what the system said when the operation failed.
    template <typename Operation>
    FT_STATUS OnPort(FT_HANDLE handle, Operation operation);

    std::map<uintptr_t, std::unique_ptr<DriverPort>> m_ports;  // the open handles
    uintptr_t m_lastHandle = 0;                                // the last handle handed out
    std::string m_failureText;  // what the system said when the last operation failed
};

}  // namespace tavrin
