/*
 * Finds the processes that have a device open by comparing the links in their /proc descriptor
 * folders with the resolved path of the device. Each process is judged once its descriptors have
 * been looked at, because one that also holds the master side of the same pseudo-terminal does not
 * count. Processes and descriptors that vanish during the walk are passed over. The result is a
 * snapshot, which can be out of date as soon as it is returned.
 */
#include "system/PortHolders.h"

#include <unistd.h>

#include <cctype>
#include <fstream>
#include <optional>

namespace tavrin::cli {

namespace fs = std::filesystem;

namespace {

bool IsNumber(const std::string& text)
{
    // Without this test the loop below would accept empty text as a number.
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // can hold.
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string CommandName(const fs::path& process)
{
    std::ifstream in(process / "comm");
    std::string name;
    // If the process has ended by now, the read fails and the name stays empty.
    std::getline(in, name);
    return name;
}

// The number N of a pseudo-terminal's device /dev/pts/N.
std::optional<std::string> PseudoTerminalNumber(const fs::path& device)
{
    const std::string number = device.filename().string();
    if (device.parent_path() != "/dev/pts" || !IsNumber(number)) {
        return std::nullopt;
    }
    return number;
}

// The kernel tells which terminal a master descriptor serves in its fdinfo ("tty-index").
bool IsMasterOf(const fs::path& process, const std::string& descriptor, const std::string& number)
{
    std::ifstream in(process / "fdinfo" / descriptor);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("tty-index:", 0) == 0) {
            // 10 is the length of "tty-index:". For "tty-index:", a tab and "3", the search stops
            // at position 11 and "3" is compared.
            std::size_t at = line.find_first_not_of(" \t", 10);
            return at != std::string::npos && line.substr(at) == number;
        }
    }
    return false;
}

}  // namespace

PortHolders FindPortHolders(const fs::path& node)
{
    PortHolders holders;
    std::error_code error;
    // The kernel's descriptor links show the real device path, so a symbolic link given as the
    // node would never match unless resolved first. A node that does not exist yields no holders.
    const fs::path target = fs::canonical(node, error);
    if (error) {
        return holders;
    }
    const std::optional<std::string> terminalNumber = PseudoTerminalNumber(target);
    const std::string self = std::to_string(getpid());
    // Processes come and go while we look: every step takes an error code instead of throwing.
    for (auto process = fs::directory_iterator("/proc", error);
         !error && process != fs::directory_iterator(); process.increment(error)) {
        const std::string pid = process->path().filename().string();
        if (!IsNumber(pid) || pid == self) {
            continue;
        }
        // Kept apart from the outer error code, so that one unreadable process does not end the
        // walk over the others.
        std::error_code listError;
        auto fd = fs::directory_iterator(process->path() / "fd", listError);
        if (listError == std::errc::permission_denied) {
            holders.someUnreadable = true;
        }
        bool holdsPort = false;
        bool holdsMaster = false;
        for (; !listError && fd != fs::directory_iterator(); fd.increment(listError)) {
            std::error_code linkError;
            const fs::path opened = fs::read_symlink(fd->path(), linkError);
            if (linkError) {
                continue;
            }
            holdsPort = holdsPort || opened == target;
            // The master's link names only the shared ptmx device, not its terminal, so fdinfo is
            // read to tell which one it serves, and only for such links.
            holdsMaster =
                holdsMaster ||
                (terminalNumber && (opened == "/dev/ptmx" || opened == "/dev/pts/ptmx") &&
                 IsMasterOf(process->path(), fd->path().filename().string(), *terminalNumber));
        }
        // Decided after the loop, since the port and the master can turn up in either order.
        if (holdsPort && !holdsMaster) {
            holders.processes.push_back({std::stoi(pid), CommandName(process->path())});
        }
    }
    return holders;
}

std::string HoldersText(const std::vector<PortHolder>& holders)
{
    std::string text;
    for (const PortHolder& holder : holders) {
        text +=
            (text.empty() ? "" : ", ") + holder.command + " (" + std::to_string(holder.pid) + ")";
    }
    return text;
}

}  // namespace tavrin::cli
