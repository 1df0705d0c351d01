/*
 * Names the tty backend with the sysfs and device roots from the environment, then runs the tty
 * checks on those roots.
 */
#include "doctor/SystemBackend.h"

#include "doctor/TtyChecks.h"

namespace tavrin::cli {

void CheckSystemBackend(const std::string& chosen, Report& report)
{
    const TtyRoots roots = TtyRootsFromEnvironment();
    report.Note("Driver backend: tty (" + chosen + "): adapters from " + roots.sysfs.string() +
                ", device nodes in " + roots.dev.string());
    CheckTtySystem(roots, report);
}

}  // namespace tavrin::cli
