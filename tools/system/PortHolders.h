// Which other processes hold a device node open (Linux, from /proc). The meter's port takes
// one user at a time, so a terminal program or a second tool left running keeps the library
// from the meter.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavrin::cli {

struct PortHolder {
    int pid = 0;
    std::string command;  // the process's name, from /proc/PID/comm
};

struct PortHolders {
    std::vector<PortHolder> processes;
    bool someUnreadable = false;  // processes of other users whose files we may not look at
};

// Looks through /proc/*/fd for links to `node` (after resolving it), leaving out this process.
// A process that also holds the master side of the pseudo-terminal that `node` leads to is the
// far end of the line (the simulator program's meter), not a user of the port: left out too.
PortHolders FindPortHolders(const std::filesystem::path& node);

// "tavrin (1234)", and further holders after a comma.
std::string HoldersText(const std::vector<PortHolder>& holders);

}  // namespace tavrin::cli
