// Finding the meter adapters that the kernel's USB-serial driver serves, from sysfs alone.
// The tavrin tool's doctor uses the same code, so that it looks where the library looks.
//
// Nothing here opens a device node: opening a tty raises its modem lines, which resets many
// boards that sit behind the same kind of adapter, so an adapter's identity must come from
// the attributes the kernel publishes about its USB device.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

// Where the backend looks: <sysfs>/class/tty/ for adapters, <dev>/NAME for their nodes.
struct TtyRoots {
    std::filesystem::path sysfs;  // sysfs mount point, /sys on an ordinary system
    std::filesystem::path dev;    // device node directory, /dev on an ordinary system
};

// The roots that TAVRIN_SYSFS_ROOT and TAVRIN_DEV_ROOT name; /sys and /dev where a variable
// is unset or empty.
TtyRoots TtyRootsFromEnvironment();

// One tty entry whose USB device is one of the meter's kinds of adapter.
struct TtyAdapter {
    std::string name;                 // entry name in class/tty, e.g. "ttyUSB0"
    std::filesystem::path entry;      // <sysfs>/class/tty/NAME
    std::filesystem::path node;       // <dev>/NAME
    std::filesystem::path usbDevice;  // resolved USB device directory (holds idVendor)
    uint16_t vendorId = 0;            // from idVendor
    uint16_t productId = 0;           // from idProduct
    std::string serialNumber;         // from serial; empty when the device has none
};

// Adapters in name order. An entry that vanishes while it is read is left out.
std::vector<TtyAdapter> ListTtyAdapters(const TtyRoots& roots);

// A tty's USB device: the directory that holds the USB interface nearest the tty on its
// resolved sysfs path (the kernel names interfaces "<bus>-<ports>:<configuration>.<interface>";
// the device is the nearest ancestor that carries idVendor). The entry's link is read once and
// resolved as text, which stays inside the sysfs root, so that a tree laid out elsewhere never
// borrows attributes of the real one. Nothing is read from the device itself.
std::optional<std::filesystem::path> FindUsbDevice(const std::filesystem::path& entry,
                                                   const std::filesystem::path& sysfsRoot);

// A USB ID attribute (idVendor, idProduct): four hexadecimal digits, as sysfs writes them.
std::optional<uint16_t> ReadHexId(const std::filesystem::path& file);

// A sysfs attribute's text without its trailing newline, or nothing when it cannot be read.
// At most 4096 bytes are read, the most a sysfs attribute holds.
std::optional<std::string> ReadAttribute(const std::filesystem::path& file);

}  // namespace tavrin
