/*
 * Finds the processes that hold a device node open by comparing the target of each descriptor link
 * under /proc with the node's resolved path. The result is a snapshot: a process may open or close
 * the node just after it was looked at. Descriptors that could not be listed for lack of
 * permission set a flag, so an empty list with that flag set does not mean the port is free.
 */
#include "doctor/PortHolders.h"

#include <unistd.h>

#include <cctype>
#include <fstream>

namespace tavrin::cli {

namespace fs = std::filesystem;

namespace {

// Picks the process directories out of /proc, which also holds names such as meminfo. An empty
// text is no number.
bool IsNumber(const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// A process that has ended by now gives an empty name, not an error.
std::string CommandName(const fs::path& process)
{
    std::ifstream in(process / "comm");
    std::string name;
    std::getline(in, name);
    return name;
}

}  // namespace

PortHolders FindPortHolders(const fs::path& node)
{
    PortHolders holders;
    std::error_code error;
    // The links under /proc show resolved paths, so a node given through a symbolic link would
    // match none of them unless resolved first.
    const fs::path target = fs::canonical(node, error);
    if (error) {
        return holders;
    }
    const std::string self = std::to_string(getpid());
    // Processes come and go while we look: every step takes an error code instead of throwing.
    for (auto process = fs::directory_iterator("/proc", error);
         !error && process != fs::directory_iterator(); process.increment(error)) {
        const std::string pid = process->path().filename().string();
        if (!IsNumber(pid) || pid == self) {
            continue;
        }
        std::error_code listError;
        auto fd = fs::directory_iterator(process->path() / "fd", listError);
        if (listError == std::errc::permission_denied) {
            holders.someUnreadable = true;
        }
        for (; !listError && fd != fs::directory_iterator(); fd.increment(listError)) {
            std::error_code linkError;
            const fs::path opened = fs::read_symlink(fd->path(), linkError);
            if (!linkError && opened == target) {
                holders.processes.push_back({std::stoi(pid), CommandName(process->path())});
                // One match is enough: a process with several descriptors on the node is listed
                // once.
                break;
            }
        }
    }
    return holders;
}

}  // namespace tavrin::cli
