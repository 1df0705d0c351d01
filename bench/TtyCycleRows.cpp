// What an idle polling cycle costs over the tty backend. Each held port's status query is one
// read that does not wait (it finds nothing on an idle line), and the listing of adapters one
// read of its inotify watch, so an idle meter should cost about that empty read, and no meter
// nearly nothing, however many ttys the machine has. An idle meter still answers the library's
// periodic "Sta?", on its own thread: that exchange is part of what the host pays for it, so
// it counts. The empty read is measured in batches between the cycle's.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "MachineSizedTree.h"
#include "PtyMeters.h"
#include "SpeedRows.h"

namespace tavrin::bench {

namespace {

constexpr int kBatches = 9;
constexpr int kCycles = 2000;
constexpr int kQueries = 20000;

// An idle pseudo-terminal's line, on which a held port's status query makes its empty read.
class IdleLine {
public:
    IdleLine()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0) {
            m_line = open(ptsname(m_master), O_RDWR | O_NOCTTY | O_NONBLOCK);
        }
    }
    ~IdleLine()
    {
        if (m_line >= 0) {
            close(m_line);
        }
        if (m_master >= 0) {
            close(m_master);
        }
    }
    IdleLine(const IdleLine&) = delete;
    IdleLine& operator=(const IdleLine&) = delete;

    bool Ready() const { return m_line >= 0; }
    void ReadNothing()
    {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = read(m_line, &byte, 1);  // EAGAIN: nothing there
    }

private:
    int m_master = -1;
    int m_line = -1;
};

// Per meter: an idle cycle, with the meters answering the periodic "Sta?", and one empty read.
MedianPair IdleCycleMicrosecondsPerMeter(int count, IdleLine& reference)
{
    PtyMeters meters(count);
    if (!meters.Ready()) {
        return {};
    }
    std::vector<std::unique_ptr<AnsweringMeter>> answering;
    for (int i = 0; i < count; ++i) {
        answering.push_back(std::make_unique<AnsweringMeter>(meters.Meter(i)));
    }
    LibraryOverTty library(meters);
    if (library.comm.ConnectedCount != count) {
        return {};
    }
    MedianPair pair = InterleavedMedianMicroseconds(
        kBatches, kCycles, [&] { library.comm.UpdateData(); }, kQueries,
        [&] { reference.ReadNothing(); });
    pair.figure /= count;
    return pair;
}

double EmptyCycleMicroseconds(const TtyRoots& roots)
{
    TtyDriver driver(roots);
    CTavrinComm comm{driver, [](uint32_t) {}};
    comm.UpdateData();
    return MedianMicroseconds(kBatches, kCycles, [&] { comm.UpdateData(); });
}

}  // namespace

std::vector<SpeedRow> TtyCycleRows()
{
    std::vector<SpeedRow> rows;
    IdleLine reference;
    for (int count : {1, 4, 16}) {
        if (!reference.Ready()) {
            break;
        }
        const MedianPair cycle = IdleCycleMicrosecondsPerMeter(count, reference);
        rows.push_back({"UpdateData, tty, idle with \"Sta?\", per meter, " + std::to_string(count) +
                            (count > 1 ? " meters" : " meter"),
                        cycle.figure, "us", "one empty read, interleaved", cycle.reference, 3, 0});
    }
    if (const auto tree = MachineSizedTree::Create()) {
        const std::string entries = std::to_string(tree->Entries()) + " ttys";
        rows.push_back({"UpdateData, tty, no meter, " + entries + " in class/tty",
                        EmptyCycleMicroseconds(tree->Roots()), "us", "nothing", 0, 0, 10});
        rows.push_back({"  (one full sysfs listing of those " + entries + ")",
                        MedianMicroseconds(kBatches, 20, [&] { ListTtyAdapters(tree->Roots()); }),
                        "us", "", 0, 0, 0});
    }
    rows.push_back({"UpdateData, tty, no meter, this machine's /sys and /dev",
                    EmptyCycleMicroseconds({"/sys", "/dev"}), "us", "", 0, 0, 0});
    return rows;
}

}  // namespace tavrin::bench
