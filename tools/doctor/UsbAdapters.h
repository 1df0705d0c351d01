// The meter adapters on the USB bus as sysfs shows them (<sysfs>/bus/usb/devices), whether or
// not the kernel bound a tty to them: the tty backend sees only adapters with a tty, so the
// doctor looks here for the ones it cannot see.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tavrin::cli {

struct UsbAdapter {
    std::filesystem::path device;  // the device's directory, links resolved
    std::string busName;           // entry in bus/usb/devices, e.g. "1-1.2"
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string serialNumber;  // empty when the adapter reports none
};

// "0403:b89c"
std::string IdsText(uint16_t vendorId, uint16_t productId);

std::vector<UsbAdapter> MeterAdaptersOnBus(const std::filesystem::path& sysfsRoot);

}  // namespace tavrin::cli
