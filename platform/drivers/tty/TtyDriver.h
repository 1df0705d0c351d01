// The adapter driver over tty device nodes.
//
// What a caller may rely on, besides what every driver with handles of its own gives
// (link/driver/DriverBase.h):
// - Listing, opening and the EEPROM read use sysfs only; a handle's device node is opened the
//   first time an operation needs the line (TtyLink.h).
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
// - The EEPROM cannot be programmed through the kernel's driver: FT_NOT_SUPPORTED.
// - A system call that fails on a port is told with its errno text (LastFailureText, which
//   the trace shows: "/dev/ttyUSB0: open: Permission denied"): the status alone cannot tell a
//   missing permission from a missing device.
// Like the library, one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "drivers/tty/AdapterListing.h"
#include "drivers/tty/SysfsAdapters.h"
#include "link/driver/DriverBase.h"

namespace tavrin {

class TtyDriver final : public DriverBase {
public:
    explicit TtyDriver(TtyRoots roots, ListingSeams listingSeams = {});
    ~TtyDriver() override;

    // Adapters are listed from sysfs once their device node is there: nothing to wait for.
    bool NeedsListingPauses() const override { return false; }

protected:
    FT_STATUS CountAdapters(DWORD& count) override;
    FT_STATUS SerialNumberAt(DWORD index, std::string& serialNumber) override;
    // Two ttys of one USB device share its serial number; the first in name order is opened.
    FT_STATUS Open(std::string_view serialNumber, std::unique_ptr<DriverPort>& port) override;

private:
    TtyRoots m_roots;          // where sysfs and the device nodes are
    AdapterListing m_listing;  // the adapters, as events keep them
};

}  // namespace tavrin
