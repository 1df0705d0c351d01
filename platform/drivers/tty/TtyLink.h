// What one handle of the tty driver stands for: the adapter it was opened for, as sysfs showed
// it then, and that adapter's device node once an operation has needed the line.
//
// Listing, opening and the EEPROM read use sysfs only; the node is opened by the first
// operation that needs the line (baud rate, data characteristics, flow control, purge, read,
// write, break, port cycle), so an adapter that is opened, read and closed again because its
// IDs are not wanted never sees its modem lines move. The status query never opens the node.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "drivers/tty/AdapterListing.h"
#include "drivers/tty/SysfsAdapters.h"
#include "drivers/tty/TtyPort.h"
#include "link/driver/DriverPort.h"

namespace tavrin {

class TtyLink final : public DriverPort {
public:
    // The roots and the listing belong to the driver, which outlives its links.
    TtyLink(TtyAdapter adapter, const TtyRoots& roots, const AdapterListing& listing);

    FT_STATUS ReadEeprom(FT_PROGRAM_DATA& data) override;
    FT_STATUS SetBaudRate(DWORD baudRate) override;
    FT_STATUS SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) override;
    FT_STATUS SetFlowControl(uint16_t flowControl, uint8_t xon, uint8_t xoff) override;
    FT_STATUS Purge(DWORD mask) override;
    FT_STATUS SetTimeouts(DWORD readTimeoutMs, DWORD writeTimeoutMs) override;
    FT_STATUS GetStatus(DWORD& rxBytes, DWORD& txBytes, DWORD& eventWord) override;
    FT_STATUS Read(void* buffer, DWORD count, DWORD& bytesRead) override;
    FT_STATUS Write(const void* buffer, DWORD count, DWORD& bytesWritten) override;
    FT_STATUS SetBreak(bool on) override;
    FT_STATUS CyclePort() override;
    // The system call that failed on the port and its errno text, with the node's path.
    std::string TakeFailureText() override;

private:
    // Runs `operation` on the port, once it is held; or the status that says why it is not.
    template <typename Operation>
    FT_STATUS OnHeldPort(Operation operation);
    // Whether the adapter behind the link is still the one that was opened.
    bool StillPresent() const;
    // The same for a held port, whose node must still be the device it holds.
    bool HeldPortStillThere() const;
    // Bytes waiting on a held port: its receive count, after a look in sysfs when the adapters
    // have changed since the last one.
    FT_STATUS HeldPortWaiting(DWORD& rxBytes);

    TtyAdapter m_adapter;  // identity, from sysfs at open
    const TtyRoots& m_roots;
    const AdapterListing& m_listing;
    TtyPort m_port;                                 // the node, once a line operation ran
    std::chrono::milliseconds m_readTimeout{1000};  // a read waits at most this long
    std::chrono::milliseconds m_writeTimeout{250};  // a write waits at most this long
    uint64_t m_listingSeen;  // the listing's generation when the adapter was last checked
};

}  // namespace tavrin
