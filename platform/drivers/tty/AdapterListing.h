// The tty backend's list of adapters, kept up to date by events instead of being read from
// sysfs on every call.
//
// The kernel makes a tty's sysfs entry before its device node appears in the device-node root
// (devtmpfs, /dev), and removes the node before the entry. So an inotify watch on that root
// tells when the adapters may have changed: sysfs is read again only when a node of a tty
// appears or vanishes, and a call that finds no event costs one read of the watch. The
// kernel's sysfs tells no watcher of its own changes, but a tree laid out elsewhere
// (TAVRIN_SYSFS_ROOT, as the simulator program's) is an ordinary directory, and its class/tty
// folder is watched as well. Where no watch can be set (no inotify, no such root), sysfs is
// read again at most once per fallback period.
//
// Two moments need a second look, since the node and the entry do not change at once:
// - A node that vanished while its tty's entry stayed: the listing read then still holds the
//   adapter, so such a name is looked at on every call until its entry has gone too.
// - A node that has just appeared may not be open to us yet (udev sets its group and mode a
//   moment later): its adapter is listed once the node is readable and writable, or once the
//   fallback period has passed, so that a host that opens it at once does not fail.
// Like the driver, one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "drivers/tty/SysfsAdapters.h"

namespace tavrin {

// Replaced in tests: what the system tells a watcher, and the clock of the fallback period.
struct ListingSeams {
    bool watchNodes = true;    // false: as where inotify is not available
    bool watchEntries = true;  // false: as the kernel's sysfs, which tells no watcher
    std::function<std::chrono::steady_clock::time_point()> now = [] {
        return std::chrono::steady_clock::now();
    };
};

class AdapterListing {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFallbackPeriod{1000};

    explicit AdapterListing(TtyRoots roots, ListingSeams seams = {});
    ~AdapterListing();
    AdapterListing(const AdapterListing&) = delete;
    AdapterListing& operator=(const AdapterListing&) = delete;

    // The adapters in name order, as they are now.
    const std::vector<TtyAdapter>& Current();
    // Rises with every reading of sysfs: a port that last looked at its adapter under an older
    // one looks again (the adapters may have changed under it).
    uint64_t Generation() const { return m_generation; }
    // Whether events keep the listing up to date (else the fallback period does).
    bool Watching() const { return m_inotify >= 0; }

private:
    void StartWatching();
    void StopWatching();
    // Takes in the events waiting on the watch.
    void TakeEvents();
    void NodeAppeared(const std::string& name);
    void NodeVanished(const std::string& name);
    // The names whose second look (above) is due; true when sysfs must be read again.
    bool SecondLooksDue(Clock::time_point now);
    void Relist(Clock::time_point now);
    bool IsTty(const std::string& name) const;
    bool IsListed(const std::string& name) const;
    bool NodeOpenToUs(const std::string& name) const;

    TtyRoots m_roots;
    ListingSeams m_seams;
    int m_inotify = -1;     // the watch's descriptor; -1 without a watch
    int m_nodeWatch = -1;   // watch of the device-node root
    int m_entryWatch = -1;  // watch of <sysfs>/class/tty
    bool m_stale = true;    // sysfs must be read before the listing is handed out
    Clock::time_point m_listedAt{};
    uint64_t m_generation = 0;
    std::vector<TtyAdapter> m_listed;                // the listing handed out
    std::vector<TtyAdapter> m_read;                  // the last reading of sysfs
    std::set<std::string> m_nodeGone;                // nodes that vanished, entries not yet
    std::map<std::string, Clock::time_point> m_new;  // nodes not yet open to us, since when
};

}  // namespace tavrin
