// The adapter driver as the library sees it.
//
// Every meter sits behind a USB-serial adapter whose vendor ships a "direct" driver library.
// The library reaches adapters only through this interface, which keeps that driver's own
// operation names, arguments, constants and status values (0 is success), so that the
// vendor's library could stand in for our backends unchanged. The declarations are ours.
//
// Backends (platform/drivers/): tty (kernel USB-serial driver), d2xx (the vendor's library on
// Windows), ftdi (libftdi on Linux), sim (emulated meters, sim/driver/), and a scripted fake in
// the tests. What they share (a table of handles, the checks of the arguments, a trace of what
// fails) is in link/driver/.
#pragma once

#include <cstdint>
#include <string>

#include "TavrinComm.h"

namespace tavrin {

using FT_STATUS = uint32_t;
using FT_HANDLE = void*;
using DWORD = uint32_t;
using FT_PROGRAM_DATA = TavrinProgramData;

// Status values. Callers only tell 0 from the rest; backends pick the closest one.
inline constexpr FT_STATUS FT_OK = 0;
inline constexpr FT_STATUS FT_INVALID_HANDLE = 1;
inline constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
inline constexpr FT_STATUS FT_IO_ERROR = 4;
inline constexpr FT_STATUS FT_INSUFFICIENT_RESOURCES = 5;
inline constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
inline constexpr FT_STATUS FT_INVALID_BAUD_RATE = 7;
inline constexpr FT_STATUS FT_EEPROM_READ_FAILED = 11;
inline constexpr FT_STATUS FT_EEPROM_WRITE_FAILED = 12;
inline constexpr FT_STATUS FT_NOT_SUPPORTED = 17;
inline constexpr FT_STATUS FT_OTHER_ERROR = 18;

// FT_ListDevices flags.
inline constexpr DWORD FT_LIST_NUMBER_ONLY = 0x80000000;
inline constexpr DWORD FT_LIST_BY_INDEX = 0x40000000;
// FT_OpenEx flags; also the "what to list" part of FT_ListDevices.
inline constexpr DWORD FT_OPEN_BY_SERIAL_NUMBER = 1;

// FT_SetDataCharacteristics values. The library sets 8 data bits, 1 stop bit and no parity;
// the others are those the adapter's chip has besides.
inline constexpr uint8_t FT_BITS_8 = 8;
inline constexpr uint8_t FT_BITS_7 = 7;
inline constexpr uint8_t FT_STOP_BITS_1 = 0;
inline constexpr uint8_t FT_STOP_BITS_2 = 2;
inline constexpr uint8_t FT_PARITY_NONE = 0;
inline constexpr uint8_t FT_PARITY_ODD = 1;
inline constexpr uint8_t FT_PARITY_EVEN = 2;
inline constexpr uint8_t FT_PARITY_MARK = 3;
inline constexpr uint8_t FT_PARITY_SPACE = 4;

// FT_SetFlowControl values. The library sets none; the others are the chip's handshakes.
inline constexpr uint16_t FT_FLOW_NONE = 0x0000;
inline constexpr uint16_t FT_FLOW_RTS_CTS = 0x0100;
inline constexpr uint16_t FT_FLOW_DTR_DSR = 0x0200;
inline constexpr uint16_t FT_FLOW_XON_XOFF = 0x0400;

// FT_Purge masks.
inline constexpr DWORD FT_PURGE_RX = 1;
inline constexpr DWORD FT_PURGE_TX = 2;

// FT_GetStatus event word: the adapter has been removed.
inline constexpr DWORD FT_EVENT_REMOVED = 2;

class FtDriver {
public:
    virtual ~FtDriver() = default;

    // Number only: arg1 -> DWORD count, arg2 unused, flags FT_LIST_NUMBER_ONLY.
    // By index: arg1 = the index as a value, arg2 -> 64-byte buffer for the serial number,
    // flags FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER.
    virtual FT_STATUS FT_ListDevices(void* arg1, void* arg2, DWORD flags) = 0;
    // arg -> NUL-terminated serial number with flags FT_OPEN_BY_SERIAL_NUMBER.
    virtual FT_STATUS FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) = 0;
    virtual FT_STATUS FT_Close(FT_HANDLE handle) = 0;
    // Fills the IDs and numbers of *data and copies the four strings into the buffers its
    // pointers aim at (Manufacturer 32, ManufacturerId 16, Description 64, SerialNumber 64).
    virtual FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data) = 0;
    virtual FT_STATUS FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data) = 0;
    virtual FT_STATUS FT_SetBaudRate(FT_HANDLE handle, DWORD baudRate) = 0;
    virtual FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength,
                                                uint8_t stopBits, uint8_t parity) = 0;
    virtual FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon,
                                        uint8_t xoff) = 0;
    virtual FT_STATUS FT_Purge(FT_HANDLE handle, DWORD mask) = 0;
    virtual FT_STATUS FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs,
                                     DWORD writeTimeoutMs) = 0;
    virtual FT_STATUS FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                   DWORD* eventWord) = 0;
    // Returns when count bytes have come or the read time-out has passed.
    virtual FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead) = 0;
    virtual FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, DWORD count,
                               DWORD* bytesWritten) = 0;
    virtual FT_STATUS FT_SetBreakOn(FT_HANDLE handle) = 0;
    virtual FT_STATUS FT_SetBreakOff(FT_HANDLE handle) = 0;
    virtual FT_STATUS FT_CyclePort(FT_HANDLE handle) = 0;

    // Not an operation of the vendor's driver, which has no such query: whether a listing by
    // index needs the documented pause before it, for a freshly plugged adapter to settle. The
    // vendor's driver does, and so does any driver that does not say otherwise. Backends that
    // list what their system has already settled (sysfs, libusb, the simulated bus) need
    // none, and the fast timing leaves the pauses out for them.
    virtual bool NeedsListingPauses() const { return true; }

    // Not an operation of the vendor's driver either, which keeps such things to itself: what
    // the system said when the last operation failed ("/dev/ttyUSB0: open: Permission
    // denied"), for the trace, or empty when the backend has nothing to add to the status.
    // Asked right after the operation that failed.
    virtual std::string LastFailureText() { return {}; }
};

}  // namespace tavrin
