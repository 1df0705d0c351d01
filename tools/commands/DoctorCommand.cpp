// tavrin doctor: why a meter is not seen, and what to do about it.
//
// It looks at the system rather than through the library, since the usual reasons for a
// missing meter (driver not bound, no access to the device node, port held by another
// program) are ones the library cannot see: it only ever finds adapters that are ready for
// it. It looks where the library looks, though: the backend that TAVRIN_DRIVER chooses, for
// the tty backend the ttys under TAVRIN_SYSFS_ROOT and TAVRIN_DEV_ROOT, for the d2xx
// backend (Windows) the driver library in the program's folder or the system folder, and for
// the sim and ftdi backends the meters the library finds.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>

#include "app/Errors.h"
#include "commands/Commands.h"
#include "doctor/Report.h"
#include "doctor/SystemBackend.h"
#include "drivers/DriverNames.h"
#include "session/DriverBackend.h"
#include "session/MeterSelection.h"
#include "session/Session.h"

namespace tavrin::cli {

namespace {

// How the backend was chosen, for the first line of the report.
std::string Chosen(std::string_view name)
{
    const char* variable = std::getenv("TAVRIN_DRIVER");
    return variable != nullptr && *variable != '\0' ? "TAVRIN_DRIVER=" + std::string(name)
                                                    : "the default";
}

// Simulated meters live in each program that loads the library, and libftdi reaches its
// adapters over libusb, past the kernel's tty: for these backends asking the library is the
// only way to see the meters.
void CheckMetersThroughLibrary(Report& report, const std::string& meterKind,
                               const std::string& noMeter, const std::string& fix)
{
    FindMeters();
    const std::vector<MeterEntry> meters = ListMeters();
    for (const MeterEntry& meter : meters) {
        report.Ok(meterKind + " " + MeterLabel(meter) + " in slot " + std::to_string(meter.slot));
    }
    if (meters.empty()) {
        report.Problem(noMeter, fix);
    }
}

int RunDoctor()
{
    Report report;
    const std::string_view driver = ChosenDriverName();
    if (driver == kDriverNames.front()) {
        CheckSystemBackend(Chosen(driver), report);
    } else if (driver == "sim") {
        report.Note("Driver backend: sim (" + Chosen(driver) +
                    "): simulated meters inside each program that loads the library, no "
                    "adapter or device node");
        CheckMetersThroughLibrary(
            report, "simulated meter", "TAVRIN_SIM sets up no meter",
            "unset TAVRIN_SIM for one meter, or ask for some: TAVRIN_SIM=\"meters=2\"");
    } else if (IsDriverName(driver)) {
        report.Note("Driver backend: " + std::string(driver) + " (" + Chosen(driver) +
                    "): adapters reached through libftdi and libusb, with no tty");
        CheckMetersThroughLibrary(report, "meter", "libftdi finds no meter's adapter",
                                  "plug the meter in; libftdi needs write access to the "
                                  "adapter's USB device node under /dev/bus/usb");
    } else {
        report.Note("Driver backend: none");
        report.Problem("TAVRIN_DRIVER=" + std::string(driver) +
                           " names no driver backend, so the library finds no meter",
                       "unset TAVRIN_DRIVER, or set it to one of: " + DriverNamesText());
    }
    if (report.Problems() == 0) {
        std::printf("No problem found.\n");
        return 0;
    }
    std::printf("%d problem%s found.\n", report.Problems(), report.Problems() == 1 ? "" : "s");
    return kExitFailure;
}

}  // namespace

void AddDoctorCommand(CLI::App& app)
{
    CLI::App* doctor = app.add_subcommand(
        "doctor",
        "Check why a meter might not be seen: which driver backend is in use and, for the tty "
        "backend (Linux), adapters without a tty (udev rules missing), device nodes without "
        "access, ports held by another program; for the d2xx backend (Windows), whether the "
        "driver library loads and which adapters it lists. Exit status 1 when a problem was "
        "found.");
    doctor->callback([] {
        const int status = RunDoctor();
        if (status != 0) {
            throw QuietExit{status};
        }
    });
}

}  // namespace tavrin::cli
