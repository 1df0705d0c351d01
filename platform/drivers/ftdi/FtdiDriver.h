// The adapter driver over direct USB access: libusb-1.0 finds and opens the adapters, libftdi1
// speaks the chip's vendor requests and reads and programs its EEPROM.
//
// What a caller may rely on:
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
// - Handles are checked: an unknown or closed handle gives FT_INVALID_HANDLE.
// Like the library, one thread at a time.
#pragma once

#include <memory>
#include <vector>

#include "drivers/ftdi/FtdiPort.h"
#include "drivers/ftdi/UsbAdapters.h"
#include "link/FtDriver.h"

namespace tavrin::ftdi {

class FtdiDriver final : public FtDriver {
public:
    FtdiDriver() = default;
    ~FtdiDriver() override;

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

    // libusb lists what the bus has enumerated: nothing to wait for.
    bool NeedsListingPauses() const override { return false; }

private:
    FtdiPort* Find(FT_HANDLE handle);
    // Runs an operation on the handle's port, or says the handle is unknown.
    template <typename Operation>
    FT_STATUS OnPort(FT_HANDLE handle, Operation operation);

    UsbAdapters m_adapters;                          // the bus, and libusb's context
    std::vector<std::unique_ptr<FtdiPort>> m_ports;  // every open handle; the pointer is the handle
};

}  // namespace tavrin::ftdi
