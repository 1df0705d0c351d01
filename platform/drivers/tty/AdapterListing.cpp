/*
 * Keeps the list of tty adapters and reads sysfs again only when something may have changed. Each
 * call to Current drains the inotify events, which mark the list stale or put a node name aside
 * for a second look; it then settles the names that are due and rereads if the list is stale.
 * Without a watch, the age of the last reading decides instead, and the watch is tried again at
 * the same time. The returned reference is to the stored list, which a later call may replace.
 */
#include "drivers/tty/AdapterListing.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace tavrin {

namespace {

// IN_ONLYDIR makes setting the watch fail when the path is not a directory.
constexpr uint32_t kNodeEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                 IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// An entry that appears is taken in with its node, which comes after it; only a vanished
// entry tells something the nodes may not.
constexpr uint32_t kEntryEvents = IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;
// The watch itself went away: the folder was removed, moved or unmounted.
constexpr uint32_t kWatchGone = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

}  // namespace

AdapterListing::AdapterListing(TtyRoots roots, ListingSeams seams)
    : m_roots(std::move(roots)), m_seams(std::move(seams))
{
    // Watching starts before the first reading, so that no change falls between the two.
    StartWatching();
}

AdapterListing::~AdapterListing()
{
    StopWatching();
}

void AdapterListing::StartWatching()
{
    if (!m_seams.watchNodes)
        return;
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0)
        return;
    // The node watch is essential: if it cannot be set, the descriptor is closed too, so that
    // Watching() reports false and the fallback applies.
    m_nodeWatch = inotify_add_watch(m_inotify, m_roots.dev.c_str(), kNodeEvents);
    if (m_nodeWatch < 0) {
        StopWatching();
        return;
    }
    if (m_seams.watchEntries) {
        const std::filesystem::path entries = m_roots.sysfs / "class" / "tty";
        // A failure here is tolerated: the watch number stays negative and the node watch carries
        // on alone.
        m_entryWatch = inotify_add_watch(m_inotify, entries.c_str(), kEntryEvents);
    }
}

void AdapterListing::StopWatching()
{
    // Closing the inotify descriptor removes both watches and discards events not yet read.
    if (m_inotify >= 0)
        close(m_inotify);
    m_inotify = -1;
    m_nodeWatch = -1;
    m_entryWatch = -1;
}

const std::vector<TtyAdapter>& AdapterListing::Current()
{
    if (Watching()) {
        TakeEvents();
    }
    // Asked again because TakeEvents may have just ended the watch. With a watch and no names set
    // aside, the clock is not needed here.
    if (!Watching() || !m_nodeGone.empty() || !m_new.empty()) {
        const Clock::time_point now = m_seams.now();
        // With a list read at 5000 ms, a call at 5999 returns it unchanged and a call at 6000
        // reads again.
        if (!Watching() && now - m_listedAt >= kFallbackPeriod) {
            // Events missed meanwhile do not matter: sysfs is read again now.
            StartWatching();
            m_stale = true;
        }
        if (SecondLooksDue(now))
            m_stale = true;
    }
    if (m_stale)
        Relist(m_seams.now());
    return m_listed;
}

void AdapterListing::TakeEvents()
{
    alignas(inotify_event) char buffer[4096];
    while (Watching()) {
        const ssize_t length = read(m_inotify, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return;  // EAGAIN: nothing (more) waiting
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in size: len counts the name with its zero padding, so a 16-byte header
            // with len 16 moves on by 32 bytes.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len > 0 ? std::string(event->name) : std::string();
            // Tested first because an overflow event carries watch number -1, which is also the
            // value of an entry watch that was not set.
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                m_stale = true;  // events were lost: anything may have changed
            } else if (event->wd == m_nodeWatch && (event->mask & kWatchGone) != 0) {
                StopWatching();  // the fallback period takes over
                m_stale = true;
                return;
            } else if (event->wd == m_nodeWatch && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                NodeAppeared(name);
            } else if (event->wd == m_nodeWatch && (event->mask & (IN_DELETE | IN_MOVED_FROM))) {
                NodeVanished(name);
            } else if (event->wd == m_entryWatch && !name.empty()) {
                // Events without a name, such as the end of this watch, are passed over.
                m_stale = true;
            }
        }
    }
}

void AdapterListing::NodeAppeared(const std::string& name)
{
    if (!IsTty(name))
        return;
    // The node is back, so its name no longer waits for the sysfs entry to go.
    m_nodeGone.erase(name);
    if (NodeOpenToUs(name))
        m_stale = true;
    else
        m_new.emplace(name, m_seams.now());
}

void AdapterListing::NodeVanished(const std::string& name)
{
    // A node that goes before it opened to us must not keep its adapter hidden.
    m_new.erase(name);
    if (IsTty(name)) {
        m_nodeGone.insert(name);
        // Reread now, and once more when the entry has gone, since this reading may still find the
        // adapter.
        m_stale = true;
    } else if (IsListed(name)) {
        m_stale = true;
    }
}

// Removes each settled name from its set before the reread, because Relist hides the names still
// in m_new. A node first seen at 2000 ms that stays closed to us is let through from 3000 ms on.
bool AdapterListing::SecondLooksDue(Clock::time_point now)
{
    bool due = false;
    for (auto it = m_nodeGone.begin(); it != m_nodeGone.end();) {
        if (IsTty(*it)) {
            ++it;
            continue;
        }
        it = m_nodeGone.erase(it);
        due = true;
    }
    for (auto it = m_new.begin(); it != m_new.end();) {
        // The tty went away while its node was waiting; it was never listed under this wait, so no
        // reread is due.
        if (!IsTty(it->first)) {
            it = m_new.erase(it);
        } else if (NodeOpenToUs(it->first) || now - it->second >= kFallbackPeriod) {
            it = m_new.erase(it);
            due = true;
        } else {
            ++it;
        }
    }
    return due;
}

void AdapterListing::Relist(Clock::time_point now)
{
    m_listed = ListTtyAdapters(m_roots);
    // Adapters whose node is not yet open to us are held back until SecondLooksDue releases them.
    std::erase_if(m_listed,
                  [this](const TtyAdapter& adapter) { return m_new.contains(adapter.name); });
    m_listedAt = now;
    m_stale = false;
    ++m_generation;
}

bool AdapterListing::IsTty(const std::string& name) const
{
    return access((m_roots.sysfs / "class" / "tty" / name).c_str(), F_OK) == 0;
}

bool AdapterListing::IsListed(const std::string& name) const
{
    return std::any_of(m_listed.begin(), m_listed.end(),
                       [&name](const TtyAdapter& adapter) { return adapter.name == name; });
}

bool AdapterListing::NodeOpenToUs(const std::string& name) const
{
    return access((m_roots.dev / name).c_str(), R_OK | W_OK) == 0;
}

}  // namespace tavrin
