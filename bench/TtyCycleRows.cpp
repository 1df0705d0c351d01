// What an idle polling cycle costs over the tty backend. Each held port's status query is one
// FIONREAD, and the listing of adapters one read of its inotify watch, so an idle meter should
// cost about its FIONREAD, and no meter nearly nothing, however many ttys the machine has.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "MachineSizedTree.h"
#include "PtyMeters.h"
#include "SpeedRows.h"

namespace tavrin::bench {

namespace {

constexpr int kBatches = 9;
constexpr int kCycles = 2000;
constexpr int kQueries = 20000;

// One FIONREAD on an idle pseudo-terminal's line, as a held port's status query makes it.
double OneFionreadMicroseconds()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        return 0;
    }
    const int line = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    int waiting = 0;
    const double micros =
        MedianMicroseconds(kBatches, kQueries, [&] { ioctl(line, FIONREAD, &waiting); });
    close(line);
    close(master);
    return micros;
}

// Keeps the meters idle: the periodic status requests are dropped before they go out, as if
// answered at once.
void StayIdle(CTavrinComm& comm, int meters)
{
    for (int i = 0; i < meters; ++i) {
        comm.Devices[i]->PendingCode = response::None;
        comm.Devices[i]->QueueReadPos = comm.Devices[i]->QueueWritePos;
    }
}

double IdleCycleMicrosecondsPerMeter(int count)
{
    PtyMeters meters(count);
    if (!meters.Ready()) {
        return 0;
    }
    LibraryOverTty library(meters);
    if (library.comm.ConnectedCount != count) {
        return 0;
    }
    return MedianMicroseconds(kBatches, kCycles,
                              [&] {
                                  library.comm.UpdateData();
                                  StayIdle(library.comm, count);
                              }) /
           count;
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
    const double fionread = OneFionreadMicroseconds();
    for (int count : {1, 4, 16}) {
        rows.push_back({"UpdateData, tty, idle, per meter, " + std::to_string(count) +
                            (count > 1 ? " meters" : " meter"),
                        IdleCycleMicrosecondsPerMeter(count), "us", "one FIONREAD", fionread, 3,
                        0});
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
