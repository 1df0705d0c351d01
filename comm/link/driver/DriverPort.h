// One adapter opened through a backend of the adapter driver: the work behind one driver
// handle (DriverBase.h).
//
// The driver has checked the handle and the caller's pointers before a port is called, so a
// port sees only its own adapter and arguments it can use. An operation a backend's adapters
// cannot do is left out: it answers FT_NOT_SUPPORTED.
#pragma once

#include <string>

#include "link/FtDriver.h"

namespace tavrin {

class DriverPort {
public:
    virtual ~DriverPort() = default;

    // Ends the handle. The driver forgets the handle only when this succeeds; destroying the
    // port then lets go of whatever it still holds.
    virtual FT_STATUS Close() { return FT_OK; }

    // The block's string pointers aim at buffers of the caller, whose sizes the driver
    // interface gives (FtDriver.h).
    virtual FT_STATUS ReadEeprom(FT_PROGRAM_DATA& /*data*/) { return FT_NOT_SUPPORTED; }
    virtual FT_STATUS ProgramEeprom(const FT_PROGRAM_DATA& /*data*/) { return FT_NOT_SUPPORTED; }
    virtual FT_STATUS SetBaudRate(DWORD /*baudRate*/) { return FT_NOT_SUPPORTED; }
    // Only values the chip has reach here: 7 or 8 data bits, 1 or 2 stop bits, parity none,
    // odd, even, mark or space.
    virtual FT_STATUS SetDataCharacteristics(uint8_t /*wordLength*/, uint8_t /*stopBits*/,
                                             uint8_t /*parity*/)
    {
        return FT_NOT_SUPPORTED;
    }
    virtual FT_STATUS SetFlowControl(uint16_t /*flowControl*/, uint8_t /*xon*/, uint8_t /*xoff*/)
    {
        return FT_NOT_SUPPORTED;
    }
    virtual FT_STATUS Purge(DWORD /*mask*/) { return FT_NOT_SUPPORTED; }
    virtual FT_STATUS SetTimeouts(DWORD /*readTimeoutMs*/, DWORD /*writeTimeoutMs*/)
    {
        return FT_NOT_SUPPORTED;
    }
    virtual FT_STATUS GetStatus(DWORD& /*rxBytes*/, DWORD& /*txBytes*/, DWORD& /*eventWord*/)
    {
        return FT_NOT_SUPPORTED;
    }
    // `buffer` is null only when count is 0.
    virtual FT_STATUS Read(void* /*buffer*/, DWORD /*count*/, DWORD& /*bytesRead*/)
    {
        return FT_NOT_SUPPORTED;
    }
    virtual FT_STATUS Write(const void* /*buffer*/, DWORD /*count*/, DWORD& /*bytesWritten*/)
    {
        return FT_NOT_SUPPORTED;
    }
    virtual FT_STATUS SetBreak(bool /*on*/) { return FT_NOT_SUPPORTED; }
    virtual FT_STATUS CyclePort() { return FT_NOT_SUPPORTED; }

    // What the system said when the port's last operation failed, in its own words ("open
    // /dev/ttyUSB0: Permission denied"), or empty when it said nothing the status does not
    // tell. Taking it forgets it, so that it never sticks to a later operation.
    virtual std::string TakeFailureText() { return {}; }
};

}  // namespace tavrin
