// The adapter driver over tty device nodes.
//
// What a caller may rely on:
// - Listing, opening and the EEPROM read use sysfs only. A handle's device node is opened
//   the first time an operation needs the line (baud rate, data characteristics, flow
//   control, purge, read, write, break, port cycle), so an adapter that is opened, read and
//   closed again because its IDs are not wanted never sees its modem lines move.
// - Ports are held exclusively: while one handle, of this driver or any other in this or
//   another process, holds a node, every line operation of a second handle fails.
// - The status query never opens the node: for a handle that does not hold it yet it tells
//   only whether the adapter is still there, with empty queues. For a held port it costs one
//   ioctl (the receive count; the transmit count is 0, since a write returns once the kernel
//   has taken its bytes): a port whose line hung up fails it, and once a listing has seen the
//   adapters change, every held port is looked at again in sysfs and at its node.
// - The listing follows the adapters through events (AdapterListing.h): a count or a listing
//   by index costs one read of an inotify watch while nothing changes.
// - Time-outs start at 1000 ms for reads and 250 ms for writes, so that no handle ever waits
//   without end; a time-out of 0 means "what is there now, without waiting".
// - Handles are checked: an unknown or closed handle gives FT_INVALID_HANDLE.
// - A system call that fails on a port goes to the trace, when there is one, with its errno
//   text ("tty /dev/ttyUSB0: open: Permission denied"): the status alone cannot tell a
//   missing permission from a missing device.
// Like the library, one thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "drivers/tty/AdapterListing.h"
#include "drivers/tty/SysfsAdapters.h"
#include "drivers/tty/TtyPort.h"
#include "link/FtDriver.h"
#include "link/TraceSink.h"

namespace tavrin {

class TtyDriver final : public FtDriver {
public:
    explicit TtyDriver(TtyRoots roots, TraceSink* trace = nullptr, ListingSeams listingSeams = {});
    ~TtyDriver() override;

    FT_STATUS FT_ListDevices(void* arg1, void* arg2, DWORD flags) override;
    FT_STATUS FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) override;
    FT_STATUS FT_Close(FT_HANDLE handle) override;
    FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data) override;
    FT_STATUS FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data) override;
    FT_STATUS FT_SetBaudRate(FT_HANDLE handle, DWORD baudRate) override;
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t wordLength, uint8_t stopBits,
                                        uint8_t parity) override;
    FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t flowControl, uint8_t xon,
                                uint8_t xoff) override;
    FT_STATUS FT_Purge(FT_HANDLE handle, DWORD mask) override;
    FT_STATUS FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs, DWORD writeTimeoutMs) override;
    FT_STATUS FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                           DWORD* eventWord) override;
    FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead) override;
    FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, DWORD count,
                       DWORD* bytesWritten) override;
    FT_STATUS FT_SetBreakOn(FT_HANDLE handle) override;
    FT_STATUS FT_SetBreakOff(FT_HANDLE handle) override;
    FT_STATUS FT_CyclePort(FT_HANDLE handle) override;

    // Adapters are listed from sysfs once their device node is there: nothing to wait for.
    bool NeedsListingPauses() const override { return false; }

private:
    // What one driver handle stands for.
    struct Link {
        TtyAdapter adapter;                           // identity, from sysfs at open
        TtyPort port;                                 // the node, once a line operation ran
        std::chrono::milliseconds readTimeout{1000};  // FT_Read waits at most this long
        std::chrono::milliseconds writeTimeout{250};  // FT_Write waits at most this long
        uint64_t listingSeen = 0;  // the listing's generation when the adapter was last checked
    };

    Link* Find(FT_HANDLE handle);
    // The handle's link with its node held, or the status that says why not.
    FT_STATUS Hold(FT_HANDLE handle, Link** link);
    // Whether the adapter behind the link is still the one that was opened.
    bool StillPresent(const Link& link) const;
    // The same for a held port, whose node must still be the device it holds.
    bool HeldPortStillThere(const Link& link) const;
    // Bytes waiting on a held port: its receive count, after a look in sysfs when the adapters
    // have changed since the last one.
    FT_STATUS HeldPortWaiting(Link& link, DWORD* rxBytes);
    // Passes on the status of an operation on the link's port, after tracing the system call
    // that made it fail.
    FT_STATUS Reported(Link& link, FT_STATUS status);

    TtyRoots m_roots;                            // where sysfs and the device nodes are
    AdapterListing m_listing;                    // the adapters, as events keep them
    std::vector<std::unique_ptr<Link>> m_links;  // every open handle; the pointer is the handle
    TraceSink* m_trace;                          // null: no trace
};

}  // namespace tavrin
