/*
 * Checks the meter adapters on Linux in two passes. The first goes through the adapters that have
 * a tty and checks the device node, who holds it and the chip's latency timer; the second goes
 * through the USB bus for adapters that no tty was listed for. The list of USB devices already
 * reported links the passes: it keeps an adapter from being reported twice, and if it is still
 * empty at the end, no adapter was found at all.
 */
#include "doctor/TtyChecks.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "doctor/UdevRules.h"
#include "doctor/UsbAdapters.h"
#include "link/AdapterIds.h"
#include "system/PortHolders.h"

namespace tavrin::cli {

namespace fs = std::filesystem;

namespace {

// A latency timer this short holds a reply back no longer than its wire time is worth noting.
constexpr unsigned kQuickLatencyTimerMs = 2;

// Heads the findings of one adapter, so it has to be called before its checks. An empty tty, as
// the bus pass gives, leaves that part out.
void NoteAdapter(Report& report, uint16_t vendorId, uint16_t productId, const fs::path& device,
                 const std::string& serialNumber, const std::string& tty)
{
    report.Note("Adapter " + IdsText(vendorId, productId) + " at USB " +
                device.filename().string() + ", serial number " +
                (serialNumber.empty() ? "(none)" : serialNumber) +
                (tty.empty() ? "" : ", tty " + tty));
}

// Asks in order whether the node exists, whether this user may open it and whether another process
// has it. The first two failures return at once, as the later answers would mean little without
// them.
void CheckNode(const fs::path& node, Report& report)
{
    std::error_code error;
    if (!fs::exists(node, error)) {
        report.Problem(node.string() + " does not exist, although the kernel bound a tty",
                       "unplug the meter and plug it in again; if that does not help: " +
                           InstallUdevRulesFix());
        return;
    }
    if (access(node.c_str(), R_OK | W_OK) != 0) {
        report.Problem(node.string() + " is not readable and writable by you",
                       InstallUdevRulesFix() +
                           "; without a desktop login also run sudo adduser \"$USER\" dialout "
                           "and log in again");
        return;
    }
    const PortHolders holders = FindPortHolders(node);
    // Each holder is a problem of its own, so two programs on one port add two to the report's
    // count.
    for (const PortHolder& holder : holders.processes) {
        report.Problem(node.string() + " is held open by process " + std::to_string(holder.pid) +
                           " (" + holder.command + ")",
                       "close that program (or: kill " + std::to_string(holder.pid) +
                           "); the port takes one user at a time");
    }
    // Says ready only when no holder was found, and admits it when some processes could not be
    // looked into.
    if (holders.processes.empty()) {
        report.Ok(
            node.string() + " is ready" +
            (holders.someUnreadable ? " (processes of other users could not be checked)" : ""));
    }
}

// What makes the adapter's chip hand on what the meter sends, as ftdi_sio shows it in sysfs on
// the port: latency_timer (readable; 1 while the port is in low-latency mode, which the
// library asks for when it opens the port) and event_char (write-only: the kernel takes a
// character but never shows one). Neither exists for a port of another driver.
void CheckChipHold(const fs::path& sysfs, const std::string& tty, Report& report)
{
    const fs::path port = sysfs / "bus" / "usb-serial" / "devices" / tty;
    const fs::path timer = port / "latency_timer";
    unsigned milliseconds = 0;
    // The test is on the stream, not on the number: a file that is missing or holds no number
    // leaves 0, which would otherwise pass below as a very short timer. Ports of other drivers end
    // here with a note, not a problem.
    if (!(std::ifstream(timer) >> milliseconds)) {
        report.Note("The adapter's latency timer is not shown (no " + timer.string() + ")");
        return;
    }
    std::error_code error;
    // Whether the file exists is all that can be learned. The error code form gives false on
    // failure instead of throwing.
    const bool eventChar = fs::exists(port / "event_char", error);
    const std::string settable = eventChar ? "; its event character is set through " +
                                                 (port / "event_char").string() +
                                                 ", which does not show it"
                                           : "";
    // The limit itself still passes: 1 and 2 ms are fine, while 16 ms goes on to the problem
    // below.
    if (milliseconds <= kQuickLatencyTimerMs) {
        report.Ok("the adapter's latency timer is " + std::to_string(milliseconds) + " ms" +
                  settable);
        return;
    }
    report.Problem("the adapter's latency timer is " + std::to_string(milliseconds) +
                       " ms: it holds every reply back up to that long" + settable,
                   InstallUdevRulesFix() +
                       " (its rule sets 1 ms and the carriage return as event "
                       "character), or for now: echo 1 | sudo tee " +
                       timer.string());
}

}  // namespace

void CheckTtySystem(const TtyRoots& roots, Report& report)
{
    std::vector<fs::path> seen;  // USB devices of the adapters reported so far
    for (const TtyAdapter& adapter : ListTtyAdapters(roots)) {
        // The tty backend lists more than the meter's adapters; the doctor reports only these.
        if (!adapter_ids::IsMeterOrServiceAdapter(adapter.vendorId, adapter.productId)) {
            continue;
        }
        NoteAdapter(report, adapter.vendorId, adapter.productId, adapter.usbDevice,
                    adapter.serialNumber, adapter.name);
        CheckNode(adapter.node, report);
        CheckChipHold(roots.sysfs, adapter.name, report);
        // Recorded even when the checks found problems: the adapter does have a tty, so the bus
        // pass must not report it as lacking one.
        seen.push_back(adapter.usbDevice);
    }
    for (const UsbAdapter& adapter : MeterAdaptersOnBus(roots.sysfs)) {
        // Compares paths as written, without resolving them, so both lists must name a USB device
        // in the same form.
        if (std::find(seen.begin(), seen.end(), adapter.device) != seen.end()) {
            continue;
        }
        NoteAdapter(report, adapter.vendorId, adapter.productId, adapter.device,
                    adapter.serialNumber, "");
        report.Problem(
            "no tty is bound to it: the kernel's USB-serial driver does not know its IDs (the "
            "udev rules are not installed)",
            InstallUdevRulesFix() + ", then unplug the meter and plug it in again");
        // Also keeps the final check quiet: with one adapter on the bus and no tty, the list has
        // one entry, and only the missing tty is reported.
        seen.push_back(adapter.device);
    }
    // Reached with an empty list only if both passes found nothing. The note tells where they
    // looked, and the problem makes the absence count.
    if (seen.empty()) {
        report.Note("No meter adapter found: no tty in " +
                    (roots.sysfs / "class" / "tty").string() +
                    " belongs to one, and none is on the USB bus (" +
                    (roots.sysfs / "bus" / "usb" / "devices").string() + ").");
        report.Problem(
            "no USB device with the meter adapter's IDs (0403:b89c, or a product ID from b898 "
            "to b89f)",
            "check the cable and try another USB port");
    }
}

}  // namespace tavrin::cli
