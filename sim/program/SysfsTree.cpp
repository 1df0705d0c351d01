/*
 * Builds a temporary copy of the directories, attribute files and links that a USB-serial adapter
 * has in sysfs, plus a device directory whose links lead to pseudo-terminals. Create makes the
 * empty frame, Add and Remove put one adapter in and take it out, and the destructor deletes the
 * whole folder. Add and Remove derive the same USB directory from the port number, so both need
 * the same port and name.
 */
#include "SysfsTree.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace tavrin::sim {

namespace fs = std::filesystem;

namespace {

// Pads to four lower-case digits, as sysfs shows USB IDs: 0x403 becomes "0403".
std::string HexId(uint16_t id)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", id);
    return text;
}

bool WriteAttribute(const fs::path& file, const std::string& value)
{
    std::ofstream out(file);
    out << value << '\n';
    return static_cast<bool>(out);
}

std::string UsbDeviceName(unsigned port)
{
    return "1-" + std::to_string(port);
}

}  // namespace

std::optional<SysfsTree> SysfsTree::Create()
{
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) {
        return std::nullopt;
    }
    std::string pattern = (base / "tavrin-sim-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    // From here the tree owns the folder, so a failed return below deletes it again.
    SysfsTree tree{fs::path(pattern)};
    fs::create_directories(tree.SysfsRoot() / "class" / "tty", error);
    fs::create_directories(tree.SysfsRoot() / "devices" / "usb1", error);
    fs::create_directories(tree.DevRoot(), error);
    if (error) {
        return std::nullopt;
    }
    return tree;
}

SysfsTree::~SysfsTree()
{
    if (!m_root.empty()) {
        std::error_code error;
        fs::remove_all(m_root, error);
    }
}

bool SysfsTree::Add(unsigned port, const std::string& name, const AdapterSetup& adapter,
                    const std::string& ptyPath)
{
    const std::string usb = UsbDeviceName(port);
    const std::string interface = usb + ":1.0";
    const fs::path device = SysfsRoot() / "devices" / "usb1" / usb;
    const fs::path ttyDir = device / interface / name / "tty" / name;
    std::error_code error;
    fs::create_directories(ttyDir, error);
    if (error) {
        return false;
    }
    const bool written = WriteAttribute(device / "idVendor", HexId(adapter.vendorId)) &&
                         WriteAttribute(device / "idProduct", HexId(adapter.productId)) &&
                         WriteAttribute(device / "serial", adapter.serialNumber) &&
                         WriteAttribute(device / "product", adapter.description) &&
                         WriteAttribute(device / "manufacturer", adapter.manufacturer);
    // A relative link is resolved from the directory that holds it: two levels up from
    // 1-1:1.0/ttyUSB0/tty/ttyUSB0 is 1-1:1.0/ttyUSB0.
    fs::create_directory_symlink("../..", ttyDir / "device", error);  // the serial port device
    fs::create_directory_symlink(
        fs::path("../../devices/usb1") / usb / interface / name / "tty" / name,
        SysfsRoot() / "class" / "tty" / name, error);
    if (error) {
        return false;
    }
    fs::create_symlink(ptyPath, DevRoot() / name, error);
    return written && !error;
}

void SysfsTree::Remove(unsigned port, const std::string& name)
{
    std::error_code error;
    // The links go before the directory, so the class entry is not left dangling. A missing entry
    // is no error here, so an adapter already removed can be removed again.
    fs::remove(DevRoot() / name, error);
    fs::remove(SysfsRoot() / "class" / "tty" / name, error);
    fs::remove_all(SysfsRoot() / "devices" / "usb1" / UsbDeviceName(port), error);
}

}  // namespace tavrin::sim
