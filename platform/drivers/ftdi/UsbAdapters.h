// The meter adapters on the machine's USB buses, as libusb sees them.
//
// An adapter is listed when its device descriptor shows IDs that the library may take, in
// either mode; no other device is ever opened. A listing reads descriptors only. The serial
// number lives in a string descriptor, which needs the device opened: it is read once per
// enumerated device and kept while the device stays. Adapters come in bus and port order, so
// each keeps its place in the listing while it stays plugged in.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <libusb.h>

namespace tavrin::ftdi {

// A counted reference that keeps a libusb device object alive.
class UsbDeviceRef {
public:
    UsbDeviceRef() = default;
    explicit UsbDeviceRef(libusb_device* device);
    ~UsbDeviceRef();
    UsbDeviceRef(UsbDeviceRef&& other) noexcept;
    UsbDeviceRef& operator=(UsbDeviceRef&& other) noexcept;
    UsbDeviceRef(const UsbDeviceRef&) = delete;
    UsbDeviceRef& operator=(const UsbDeviceRef&) = delete;

    libusb_device* get() const { return m_device; }

private:
    libusb_device* m_device = nullptr;
};

struct ListedAdapter {
    UsbDeviceRef device;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint8_t serialIndex = 0;  // string descriptor of the serial number; 0: none
    std::string port;         // where it is plugged in, "bus-port.port..."
};

class UsbAdapters {
public:
    UsbAdapters() = default;
    ~UsbAdapters();
    UsbAdapters(const UsbAdapters&) = delete;
    UsbAdapters& operator=(const UsbAdapters&) = delete;

    // libusb, started on first use so that loading the library touches no device; null when
    // libusb cannot start (no USB on this machine).
    libusb_context* Context();

    std::vector<ListedAdapter> List();
    // The number of listed adapters, less those whose port was cycled since the last count.
    std::size_t Count();
    // The serial number from the adapter's string descriptor (at most 63 characters; empty
    // when it has none), or nothing when it cannot be read.
    std::optional<std::string> SerialNumber(const ListedAdapter& adapter);
    // The adapter re-enumerates: the next count leaves out whatever sits at its port, so that
    // the library sees it go and come back as with the vendor's driver.
    void MissNextCount(libusb_device* device);

private:
    struct KnownSerial {
        UsbDeviceRef device;  // keeps the key's device object from being reused
        std::string serialNumber;
    };

    libusb_context* m_context = nullptr;
    bool m_startTried = false;
    std::map<libusb_device*, KnownSerial> m_serials;  // serial numbers read so far
    std::set<std::string> m_missNextCount;            // ports of cycled adapters
};

}  // namespace tavrin::ftdi
