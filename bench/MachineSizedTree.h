// A sysfs-shaped tree of an ordinary PC's size with no meter in it: the ttys such a machine
// shows under class/tty (the console and virtual consoles, serial ports, legacy
// pseudo-terminals, a USB modem of another vendor), each with its device node, some 275 in all.
#pragma once

#include <cstddef>
#include <optional>

#include "SysfsTree.h"
#include "drivers/tty/SysfsAdapters.h"

namespace tavrin::bench {

class MachineSizedTree {
public:
    // Nothing when the temporary folder cannot be made.
    static std::optional<MachineSizedTree> Create();

    TtyRoots Roots() const { return {m_tree.SysfsRoot(), m_tree.DevRoot()}; }
    std::size_t Entries() const { return m_entries; }

private:
    explicit MachineSizedTree(sim::SysfsTree tree) : m_tree(std::move(tree)) {}
    bool AddTty(const std::string& name, const std::filesystem::path& deviceDir);

    sim::SysfsTree m_tree;
    std::size_t m_entries = 0;
};

}  // namespace tavrin::bench
