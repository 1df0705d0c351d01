// Meters on pseudo-terminals behind a sysfs-shaped tree, as the simulator program lays them
// out, for benchmarks of the tty backend.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PtyMeter.h"
#include "SysfsTree.h"
#include "drivers/tty/TtyDriver.h"
#include "link/CTavrinComm.h"

namespace tavrin {

class PtyMeters {
public:
    explicit PtyMeters(int count);

    // False when the machine gave no pseudo-terminal.
    bool Ready() const { return m_tree.has_value(); }
    TtyRoots Roots() const { return {m_tree->SysfsRoot(), m_tree->DevRoot()}; }
    std::string Node(int index) const;
    sim::PtyMeter& Meter(int index) { return *m_meters.at(static_cast<std::size_t>(index)); }

private:
    std::optional<sim::SysfsTree> m_tree;
    std::vector<std::unique_ptr<sim::PtyMeter>> m_meters;
};

// The meter's side of one line, answering in its own thread as a meter answers on its own.
class AnsweringMeter {
public:
    explicit AnsweringMeter(sim::PtyMeter& meter);
    ~AnsweringMeter();
    AnsweringMeter(const AnsweringMeter&) = delete;
    AnsweringMeter& operator=(const AnsweringMeter&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The library's table over the tty backend after its first scan, which opens every meter.
struct LibraryOverTty {
    explicit LibraryOverTty(const PtyMeters& meters) : driver(meters.Roots()) { comm.UpdateData(); }
    TtyDriver driver;
    CTavrinComm comm{driver, [](uint32_t) {}};  // the scan's settling pauses are not waited
};

}  // namespace tavrin
