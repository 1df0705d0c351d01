// tavrin doctor: why a meter is not seen, and what to do about it.
//
// It looks at the system, not through the library: the usual reasons for a missing meter
// (driver not bound, no access to the device node, port held by another program) are ones the
// library cannot see, since it only ever finds adapters that are ready for it.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/Errors.h"
#include "commands/Commands.h"
#include "doctor/PortHolders.h"
#include "doctor/UsbAdapters.h"

namespace tavrin::cli {

namespace fs = std::filesystem;

namespace {

fs::path RootFromEnvironment(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? fs::path(value) : fs::path(fallback);
}

// Where the rules are to be found: the installed copy when there is one, else the copy in the
// source tree (the path then is relative to it).
std::string RulesFile()
{
    const fs::path installed = TAVRIN_INSTALLED_UDEV_RULES;
    std::error_code error;
    return fs::exists(installed, error) ? installed.string()
                                        : "packaging/udev/70-tavrin-meter.rules";
}

class Report {
public:
    void Ok(const std::string& text) { std::printf("  ok: %s\n", text.c_str()); }
    void Problem(const std::string& text, const std::string& fix)
    {
        std::printf("  PROBLEM: %s\n    fix: %s\n", text.c_str(), fix.c_str());
        ++m_problems;
    }
    int Problems() const { return m_problems; }

private:
    int m_problems = 0;
};

void CheckNode(const fs::path& node, Report& report)
{
    std::error_code error;
    if (!fs::exists(node, error)) {
        report.Problem(node.string() + " does not exist, although the kernel bound a tty",
                       "unplug the meter and plug it in again; if that does not help, install "
                       "the udev rules (see above)");
        return;
    }
    if (access(node.c_str(), R_OK | W_OK) != 0) {
        report.Problem(node.string() + " is not readable and writable by you",
                       "install the udev rules: sudo install -m 644 " + RulesFile() +
                           " /etc/udev/rules.d/ && sudo udevadm control --reload-rules && "
                           "sudo udevadm trigger --subsystem-match=usb --subsystem-match=tty; "
                           "without a desktop login also run sudo adduser \"$USER\" dialout "
                           "and log in again");
        return;
    }
    const PortHolders holders = FindPortHolders(node);
    if (!holders.processes.empty()) {
        for (const PortHolder& holder : holders.processes) {
            report.Problem(node.string() + " is held open by process " +
                               std::to_string(holder.pid) + " (" + holder.command + ")",
                           "close that program (or: kill " + std::to_string(holder.pid) +
                               "); the port takes one user at a time");
        }
        return;
    }
    std::string note = node.string() + " is ready";
    if (holders.someUnreadable) {
        note += " (processes of other users could not be checked)";
    }
    report.Ok(note);
}

int RunDoctor()
{
#if !defined(__linux__)
    throw CommandError("doctor checks Linux systems only");
#else
    const fs::path sysfs = RootFromEnvironment("TAVRIN_SYSFS_ROOT", "/sys");
    const fs::path dev = RootFromEnvironment("TAVRIN_DEV_ROOT", "/dev");
    Report report;
    const std::vector<UsbAdapter> adapters = FindUsbAdapters(sysfs);
    if (adapters.empty()) {
        std::printf("No meter adapter on the USB bus (%s).\n",
                    (sysfs / "bus" / "usb" / "devices").c_str());
        report.Problem(
            "no USB device with the meter adapter's IDs (0403:b89c, or a product "
            "ID from b898 to b89f)",
            "check the cable and try another USB port");
    }
    for (const UsbAdapter& adapter : adapters) {
        std::printf("Adapter %s:%s at USB %s, serial number %s\n", adapter.vendorId.c_str(),
                    adapter.productId.c_str(), adapter.busName.c_str(),
                    adapter.serialNumber.empty() ? "(none)" : adapter.serialNumber.c_str());
        if (adapter.ttys.empty()) {
            report.Problem(
                "no tty is bound to it: the kernel's USB-serial driver does not know its IDs "
                "(the udev rules are not installed)",
                "sudo install -m 644 " + RulesFile() +
                    " /etc/udev/rules.d/ && sudo udevadm control --reload-rules && sudo udevadm "
                    "trigger --subsystem-match=usb --subsystem-match=tty, then unplug the "
                    "meter and plug it in again");
            continue;
        }
        for (const std::string& tty : adapter.ttys) {
            CheckNode(dev / tty, report);
        }
    }
    if (report.Problems() == 0) {
        std::printf("No problem found.\n");
        return 0;
    }
    std::printf("%d problem%s found.\n", report.Problems(), report.Problems() == 1 ? "" : "s");
    return kExitFailure;
#endif
}

}  // namespace

void AddDoctorCommand(CLI::App& app)
{
    CLI::App* doctor =
        app.add_subcommand("doctor",
                           "Check (on Linux) why a meter might not be seen: adapter without a tty "
                           "(udev rules missing), device node without access, port held by another "
                           "program. Exit status 1 when a problem was found.");
    doctor->callback([] {
        const int status = RunDoctor();
        if (status != 0) {
            throw QuietExit{status};
        }
    });
}

}  // namespace tavrin::cli
