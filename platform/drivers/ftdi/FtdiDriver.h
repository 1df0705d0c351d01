// The adapter driver over direct USB access: libusb-1.0 finds and opens the adapters, libftdi1
// speaks the chip's vendor requests and reads and programs its EEPROM.
//
// What a caller may rely on, besides what every driver with handles of its own gives
// (link/driver/DriverBase.h):
// - Listing looks at device descriptors only and lists every adapter whose IDs the library
//   may take, normal or program mode; nothing else on the bus is opened. The serial number
//   of a listed adapter comes from its string descriptor.
// - Opening by serial number takes the device node only. The kernel's serial driver is
//   detached from the adapter by the first operation that needs the line and given back when
//   the handle closes, so an adapter that is opened, read and closed again because its IDs
//   are not wanted keeps its kernel driver all along. One handle per adapter: a second open
//   fails, and so does the first line operation of a handle whose adapter another program
//   holds.
// - Reads wait at most the read time-out (1000 ms until set), writes at most the write
//   time-out (250 ms until set); a time-out of 0 means "what is there now". The receive
//   count is that of the handle's own queue, which takes in what the chip has sent whenever
//   the driver is called; the transmit count is 0, as a write returns once the chip has taken
//   its bytes.
// - An adapter that has left the bus shows in the status query as the event word
//   FT_EVENT_REMOVED; every other operation on it fails.
// - The port cycle resets the adapter, which re-enumerates: its handle dies and the next
//   count of adapters misses it, as with the vendor's driver.
// Like the library, one thread at a time.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <libusb.h>

#include "drivers/ftdi/UsbAdapters.h"
#include "link/driver/DriverBase.h"

namespace tavrin::ftdi {

class FtdiDriver final : public DriverBase {
public:
    FtdiDriver() = default;
    ~FtdiDriver() override;

    // libusb lists what the bus has enumerated: nothing to wait for.
    bool NeedsListingPauses() const override { return false; }

protected:
    FT_STATUS CountAdapters(DWORD& count) override;
    FT_STATUS SerialNumberAt(DWORD index, std::string& serialNumber) override;
    FT_STATUS Open(std::string_view serialNumber, std::unique_ptr<DriverPort>& port) override;

private:
    UsbAdapters m_adapters;                  // the bus, and libusb's context
    std::set<libusb_device*> m_openDevices;  // the adapters that have a handle
};

}  // namespace tavrin::ftdi
