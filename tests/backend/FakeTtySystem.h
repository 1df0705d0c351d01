// A throw-away system for the tty backend: a sysfs-shaped tree and a device directory in a
// temporary folder, with a pseudo-terminal standing in for each adapter's tty.
//
// An adapter NAME gets
//   sys/devices/usb1/1-K/              idVendor, idProduct, serial, product, manufacturer, ...
//   sys/devices/usb1/1-K/1-K:1.0/NAME/tty/NAME      (the interface directory has no idVendor)
//   sys/class/tty/NAME -> ../../devices/usb1/1-K/1-K:1.0/NAME/tty/NAME
//   dev/NAME -> the pseudo-terminal's slave, whose master the test keeps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "drivers/tty/SysfsAdapters.h"

namespace tavrin::test {

struct FakeAdapter {
    std::string name;  // tty entry name, e.g. "ttyUSB0"
    uint16_t vendorId = 0x0403;
    uint16_t productId = 0xB89C;
    std::string serialNumber;  // empty: no serial attribute
    std::string product = "Photavo Meter";
    std::string manufacturer = "Norvane";
};

class FakeTtySystem {
public:
    FakeTtySystem();
    ~FakeTtySystem();
    FakeTtySystem(const FakeTtySystem&) = delete;
    FakeTtySystem& operator=(const FakeTtySystem&) = delete;

    TtyRoots Roots() const { return {m_root / "sys", m_root / "dev"}; }

    // Adds the adapter with a fresh pseudo-terminal behind its node.
    void Add(const FakeAdapter& adapter);
    // A tty that belongs to no USB device, like a built-in serial port.
    void AddPlainTty(const std::string& name);

    // The meter's end of the line of adapter NAME.
    int Master(const std::string& name) const { return m_masters.at(name); }
    // The pseudo-terminal slave that dev/NAME points at.
    std::filesystem::path SlavePath(const std::string& name) const;
    std::filesystem::path UsbDevice(const std::string& name) const;

    // Ways an adapter goes away: its sysfs entry, its device node, or the line itself.
    void RemoveEntry(const std::string& name);
    void RemoveNode(const std::string& name);
    void HangUp(const std::string& name);
    // A pulled adapter: all three go at once.
    void Pull(const std::string& name);
    // Points dev/NAME at a new pseudo-terminal, as when another adapter gets the same name.
    void ReplaceNode(const std::string& name);
    // Points dev/NAME at nothing, so that no one can open it (root neither), as a fresh node is
    // until udev has given it its group and mode; RestoreNode points it at its line again.
    void BlockNode(const std::string& name);
    void RestoreNode(const std::string& name);

private:
    int OpenPseudoTerminal(const std::string& name);

    std::filesystem::path m_root;          // temporary folder holding sys/ and dev/
    int m_nextPort = 1;                    // K of the next USB device 1-K
    std::map<std::string, int> m_masters;  // master side of each adapter's line
    std::vector<int> m_retired;            // masters of replaced nodes, still open
    std::map<std::string, std::filesystem::path> m_usbDevices;
};

// Reports whether a file was opened since the watcher started (symbolic links are followed).
class OpenWatcher {
public:
    explicit OpenWatcher(const std::filesystem::path& file);
    ~OpenWatcher();
    OpenWatcher(const OpenWatcher&) = delete;
    OpenWatcher& operator=(const OpenWatcher&) = delete;
    bool SawOpen();

private:
    int m_fd = -1;  // inotify instance
    bool m_sawOpen = false;
};

}  // namespace tavrin::test
