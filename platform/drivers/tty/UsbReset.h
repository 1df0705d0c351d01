// Resetting a USB device through its usbfs node, the way a port cycle re-enumerates an adapter.
#pragma once

#include <filesystem>

namespace tavrin {

// Resets the USB device whose sysfs directory is usbDevice, through
// <dev>/bus/usb/BBB/DDD (bus and device numbers from busnum and devnum). False when the node
// is missing, not permitted to this user, or refuses the reset.
bool ResetUsbDevice(const std::filesystem::path& usbDevice, const std::filesystem::path& devRoot);

}  // namespace tavrin
