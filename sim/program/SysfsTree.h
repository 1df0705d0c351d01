// A sysfs-shaped tree and a device directory in a temporary folder, laid out as the kernel's
// USB-serial driver lays out a real adapter, so that the tty backend finds the simulator's
// meters with TAVRIN_SYSFS_ROOT and TAVRIN_DEV_ROOT pointing here:
//   sys/devices/usb1/1-K/{idVendor,idProduct,serial,product,manufacturer}
//   sys/devices/usb1/1-K/1-K:1.0/NAME/tty/NAME/device -> ../..
//   sys/class/tty/NAME -> ../../devices/usb1/1-K/1-K:1.0/NAME/tty/NAME
//   dev/NAME -> the pseudo-terminal
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "sim/bus/SimConfig.h"

namespace tavrin::sim {

class SysfsTree {
public:
    // Makes the empty tree in a new temporary folder; nothing when that fails.
    static std::optional<SysfsTree> Create();
    SysfsTree(SysfsTree&&) = default;
    SysfsTree& operator=(SysfsTree&&) = default;
    ~SysfsTree();

    std::filesystem::path SysfsRoot() const { return m_root / "sys"; }
    std::filesystem::path DevRoot() const { return m_root / "dev"; }

    // Adds the adapter numbered port (1 and up) as tty NAME, whose node leads to ptyPath.
    bool Add(unsigned port, const std::string& name, const AdapterSetup& adapter,
             const std::string& ptyPath);
    // Takes the adapter away again, as the kernel does when it is unplugged.
    void Remove(unsigned port, const std::string& name);

private:
    explicit SysfsTree(std::filesystem::path root) : m_root(std::move(root)) {}
    std::filesystem::path m_root;  // emptied when moved from
};

}  // namespace tavrin::sim
