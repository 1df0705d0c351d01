// The meter adapters on the USB bus as sysfs shows them, and the ttys the kernel bound to
// them. Read from the tree under TAVRIN_SYSFS_ROOT (default /sys), so a fake tree can stand in.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavrin::cli {

struct UsbAdapter {
    std::string busName;   // entry in bus/usb/devices, e.g. "1-1.2"
    std::string vendorId;  // four hex digits as sysfs writes them
    std::string productId;
    std::string serialNumber;       // empty when the adapter reports none
    std::vector<std::string> ttys;  // names of the ttys bound to it, e.g. "ttyUSB0"
};

// The meter's adapter: vendor 0403 with product b89c, or any vendor with a product from b898
// to b89f (the IDs the adapter shows in program mode).
bool IsMeterAdapter(const std::string& vendorId, const std::string& productId);

std::vector<UsbAdapter> FindUsbAdapters(const std::filesystem::path& sysfsRoot);

}  // namespace tavrin::cli
