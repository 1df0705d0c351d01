/*
 * Fills a temporary sysfs-shaped folder and its device folder with a PC's ttys. Create takes over
 * a fresh SysfsTree and calls AddTty for each tty, which makes the device directory, its class/tty
 * link and a node, and counts the entry. The flag "made" runs through the steps: after a failure
 * no further tty is added, and the caller gets nothing instead of a partial tree.
 */
#include "MachineSizedTree.h"

#include <fstream>
#include <string>
#include <system_error>

namespace tavrin::bench {

namespace fs = std::filesystem;

namespace {

constexpr int kVirtualConsoles = 64;
constexpr int kSerialPorts = 32;
constexpr const char* kLegacyPtyGroups = "pqrstu";  // ptyp0..ptyue and their ttyp0..ttyue
constexpr int kLegacyPtysPerGroup = 16;
constexpr int kLegacyPtys = 88;

}  // namespace

std::optional<MachineSizedTree> MachineSizedTree::Create()
{
    std::optional<sim::SysfsTree> tree = sim::SysfsTree::Create();
    if (!tree) {
        return std::nullopt;
    }
    MachineSizedTree machine(std::move(*tree));
    const fs::path virtualTty = fs::path("devices") / "virtual" / "tty";
    bool made = machine.AddTty("console", virtualTty) && machine.AddTty("ptmx", virtualTty) &&
                machine.AddTty("tty", virtualTty);
    for (int n = 0; made && n < kVirtualConsoles; ++n) {
        made = machine.AddTty("tty" + std::to_string(n), virtualTty);
    }
    const fs::path serial = fs::path("devices") / "platform" / "serial8250" / "tty";
    for (int n = 0; made && n < kSerialPorts; ++n) {
        made = machine.AddTty("ttyS" + std::to_string(n), serial);
    }
    const char* hex = "0123456789abcdef";
    for (int n = 0; made && n < kLegacyPtys; ++n) {
        // The quotient picks the group letter and the remainder the hex digit: n = 17 gives "q1",
        // and the last n, 87, gives "u7".
        const std::string suffix = std::string(1, kLegacyPtyGroups[n / kLegacyPtysPerGroup]) +
                                   hex[n % kLegacyPtysPerGroup];
        made = machine.AddTty("pty" + suffix, virtualTty) &&
               machine.AddTty("tty" + suffix, virtualTty);
    }
    // A USB modem: a USB device, but not one of the meter's adapters.
    const fs::path usbDevice =
        machine.m_tree.SysfsRoot() / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" / "1-3";
    std::error_code error;
    // The folder has to exist before the id files, since an ofstream creates no directories.
    fs::create_directories(usbDevice, error);
    std::ofstream(usbDevice / "idVendor") << "2341\n";
    std::ofstream(usbDevice / "idProduct") << "0043\n";
    made = made && !error &&
           machine.AddTty("ttyACM0", fs::path("devices") / "pci0000:00" / "0000:00:14.0" / "usb1" /
                                         "1-3" / "1-3:1.0" / "tty");
    if (!made) {
        return std::nullopt;
    }
    // A full tree counts 3 + 64 + 32 + 2 * 88 + 1 = 276 entries.
    return machine;
}

bool MachineSizedTree::AddTty(const std::string& name, const fs::path& deviceDir)
{
    const fs::path sysfs = m_tree.SysfsRoot();
    std::error_code error;
    fs::create_directories(sysfs / deviceDir / name, error);
    // The target is relative to class/tty, so two steps up reach the sysfs root. A name already
    // linked fails here.
    fs::create_directory_symlink(fs::path("..") / ".." / deviceDir / name,
                                 sysfs / "class" / "tty" / name, error);
    std::ofstream(m_tree.DevRoot() / name);  // the node: what it holds does not matter here
    m_entries += error ? 0 : 1;
    return !error;
}

}  // namespace tavrin::bench
