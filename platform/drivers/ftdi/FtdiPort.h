// One adapter opened through libusb, driven with libftdi: the work behind one driver handle.
//
// Opening an adapter takes its device node only; the adapter and the kernel's serial driver
// that serves it are not touched, so the EEPROM can be read from an adapter the library then
// turns down without disturbing it. The port is held (the kernel's driver detached from the
// adapter's interface, the interface claimed, the chip's latency timer set and its receive
// queue started) by the first operation that needs the line; closing lets go of it and gives
// the interface back to the kernel's driver when it had it before.
//
// Results are driver statuses (0 is success). Once the adapter has left the bus, or its port
// was cycled, every operation fails and the status query reports it removed.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <set>

#include <ftdi.h>
#include <libusb.h>

#include "drivers/ftdi/ReceiveQueue.h"
#include "drivers/ftdi/UsbAdapters.h"
#include "link/driver/DriverPort.h"

namespace tavrin::ftdi {

class FtdiPort final : public DriverPort {
public:
    // Opens the adapter's device node; on failure the status says why and `port` stays
    // empty. The adapters and the set of devices with a port belong to the driver, which
    // outlives its ports; the port is in that set while it lives.
    static FT_STATUS Open(UsbAdapters& adapters, std::set<libusb_device*>& openDevices,
                          libusb_device* device, std::unique_ptr<DriverPort>& port);
    ~FtdiPort() override;
    FtdiPort(const FtdiPort&) = delete;
    FtdiPort& operator=(const FtdiPort&) = delete;

    // Reads the whole EEPROM and decodes it into the caller's block.
    FT_STATUS ReadEeprom(FT_PROGRAM_DATA& data) override;
    // Programs the EEPROM from the caller's block, over what the EEPROM holds now (or the
    // chip's defaults when that cannot be read). The adapter shows the new identity only once
    // it re-enumerates.
    FT_STATUS ProgramEeprom(const FT_PROGRAM_DATA& data) override;

    FT_STATUS SetBaudRate(DWORD baudRate) override;
    FT_STATUS SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) override;
    FT_STATUS SetFlowControl(uint16_t flowControl, uint8_t xon, uint8_t xoff) override;
    FT_STATUS Purge(DWORD mask) override;
    // Only remembered: the chip has no time-outs of its own.
    FT_STATUS SetTimeouts(DWORD readTimeoutMs, DWORD writeTimeoutMs) override;
    // Receive count from the port's own queue (after taking in what the chip has sent), an
    // empty transmit queue (writes finish before they return), and the event word.
    FT_STATUS GetStatus(DWORD& rxBytes, DWORD& txBytes, DWORD& eventWord) override;
    // Returns once count bytes are there or the read time-out has passed.
    FT_STATUS Read(void* buffer, DWORD count, DWORD& bytesRead) override;
    FT_STATUS Write(const void* buffer, DWORD count, DWORD& bytesWritten) override;
    FT_STATUS SetBreak(bool on) override;
    // Resets the adapter on the bus, which makes it re-enumerate: the port is dead afterwards,
    // and the next count of adapters misses it.
    FT_STATUS CyclePort() override;

private:
    // What was last set on the line, to be set again after the chip has been reset.
    struct Line {
        std::optional<DWORD> baudRate;  // the chip keeps its power-on rate until one is set
        ftdi_bits_type bits = BITS_8;
        ftdi_stopbits_type stopBits = STOP_BIT_1;
        ftdi_parity_type parity = NONE;
        std::optional<uint16_t> flowControl;
        uint8_t xon = 0;
        uint8_t xoff = 0;
        bool breakOn = false;
    };

    FtdiPort(UsbAdapters& adapters, std::set<libusb_device*>& openDevices, libusb_device* device,
             libusb_device_handle* handle, ftdi_context* ftdi);
    // Holds the port for the line operations; see the file comment.
    FT_STATUS Hold();
    void LetGo();
    bool Gone() const { return m_gone || (m_receive && m_receive->AdapterGone()); }
    // Notes the adapter gone when a libusb result says so; returns the driver status.
    FT_STATUS Failed(int libusbResult);
    // Whether the adapter still answers a modem-status request.
    bool StillThere();
    FT_STATUS ApplyLine();
    FT_STATUS ApplyFlowControl(uint16_t flowControl, uint8_t xon, uint8_t xoff);
    // Reads the EEPROM into libftdi's image and decodes it; false when it cannot be read or
    // holds no sound image.
    bool ReadDecodedImage();

    UsbAdapters& m_adapters;
    std::set<libusb_device*>& m_openDevices;
    libusb_device* m_device;                  // referenced while the port lives
    libusb_device_handle* m_handle;           // the open device node
    ftdi_context* m_ftdi;                     // libftdi's context over m_handle
    std::unique_ptr<ReceiveQueue> m_receive;  // while the port is held
    Line m_line;
    bool m_held = false;                  // interface claimed
    bool m_kernelDriverDetached = false;  // give it back on letting go
    bool m_gone = false;                  // left the bus, or cycled
    std::chrono::milliseconds m_readTimeout{1000};
    std::chrono::milliseconds m_writeTimeout{250};
};

}  // namespace tavrin::ftdi
