// tavrin info: who the meter is, its software, serial numbers, due dates and unit status.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>

#include "TavrinComm.h"
#include "app/Errors.h"
#include "commands/Commands.h"
#include "session/MeterSelection.h"
#include "session/Session.h"

namespace tavrin::cli {

namespace {

// The library asks for the unit status on its own, on the 11th cycle that polls a new meter
// and every 10th after; this many cycles make sure one request is queued before we settle.
constexpr int kCyclesForStatus = 12;

struct Dates {
    uint8_t calibration[3] = {};
    uint8_t oprCalibration[3] = {};
};

// The queued queries of this command, all at once: the first round queues them, the second
// (after the meter has answered) hands out the answers.
void AskQueued(uint16_t slot, char (&identity)[32], int32_t& version, Dates& dates)
{
    RequestIdentity(slot, identity, static_cast<uint8_t>(sizeof identity));
    GetSoftwareVersion(slot, &version);
    RequestCalDueDate(slot, &dates.calibration[0], &dates.calibration[1], &dates.calibration[2]);
    RequestOPRCalDueDate(slot, &dates.oprCalibration[0], &dates.oprCalibration[1],
                         &dates.oprCalibration[2]);
}

// The three numbers in the order the meter writes them, as it writes them.
std::string DateText(const uint8_t (&date)[3])
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%02u", date[0], date[1], date[2]);
    return text;
}

void Line(const char* label, const std::string& value)
{
    std::printf("%-18s %s\n", label, value.c_str());
}

void RunInfo(const GlobalOptions& global)
{
    PreferFastTiming();
    const MeterEntry meter = OpenMeter(global.meter);
    const uint16_t slot = meter.slot;

    char identity[32] = {};
    int32_t version = 0;
    Dates dates;
    AskQueued(slot, identity, version, dates);
    for (int cycle = 0; cycle < kCyclesForStatus; ++cycle) {
        Poll();
    }
    if (!Settle(slot)) {
        throw CommandError("meter " + MeterLabel(meter) + " does not answer");
    }
    AskQueued(slot, identity, version, dates);

    uint16_t meterSerial = 0;
    const bool haveMeterSerial = Exchange([&] { return RequestSN(slot, &meterSerial) == 1; });
    uint16_t headSerial = 0;
    const bool haveHeadSerial =
        Exchange([&] { return GetHeadSerialNumber(slot, &headSerial) == 1; });
    int32_t status[6] = {};
    GetUnitStatus(slot, &status[0], &status[1], &status[2], &status[3], &status[4], &status[5]);
    DeviceInformation info{};
    GetInformation(slot, &info);

    char versionText[32];
    std::snprintf(versionText, sizeof versionText, "%d.%02d", version / 100, version % 100);
    char statusText[96];
    std::snprintf(statusText, sizeof statusText, "bit0=%d bit1=%d bit2=%d bit3=%d bit8=%d bit9=%d",
                  status[0], status[1], status[2], status[3], status[4], status[5]);
    const std::string unknown = "(no answer)";

    Line("slot", std::to_string(slot));
    Line("name", meter.name);
    Line("identity", identity);
    Line("software version", versionText);
    Line("serial number", haveMeterSerial ? std::to_string(meterSerial) : unknown);
    Line("head serial number", haveHeadSerial ? std::to_string(headSerial) : unknown);
    Line("adapter serial", meter.serialNumber);
    Line("adapter", meter.description);
    Line("manufacturer",
         std::string(info.Manufacturer, strnlen(info.Manufacturer, sizeof info.Manufacturer)));
    Line("cal due date", DateText(dates.calibration));
    Line("OPR cal due date", DateText(dates.oprCalibration));
    Line("unit status", statusText);
}

}  // namespace

void AddInfoCommand(CLI::App& app, const GlobalOptions& global)
{
    CLI::App* info = app.add_subcommand(
        "info",
        "Show the meter's identity, software version, serial numbers, calibration due "
        "dates and unit status");
    info->callback([&global] { RunInfo(global); });
}

}  // namespace tavrin::cli
