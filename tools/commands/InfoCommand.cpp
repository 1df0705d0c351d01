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
// and every 10th after; this many cycles make sure one request is queued before the round.
constexpr int kCyclesForStatus = 12;

struct Dates {
    uint8_t calibration[3] = {};
    uint8_t oprCalibration[3] = {};
};

// What the meter tells about itself through queued queries, with the unit status bits that
// GetUnitStatus() reports, in its order.
struct Queued {
    char identity[32] = {};
    int32_t version = 0;
    Dates dates;
    int32_t status[6] = {};
};

// The unit status bits the meter reports, in GetUnitStatus()'s order.
// clang-format off
constexpr struct {
    int bit;
    const char* name;
} kStatusBits[6] = {
    {0, "head present"},
    {1, "battery low"},
    {2, "over range"},
    {3, "data log full"},
    {8, "bit 8"},
    {9, "bit 9"},
};
// clang-format on

// The queued queries of this command, all at once (AskFresh() runs them twice: the first
// round asks, the second hands out the answers).
bool AskQueued(uint16_t slot, Queued& q)
{
    Dates& d = q.dates;
    const bool identity =
        RequestIdentity(slot, q.identity, static_cast<uint8_t>(sizeof q.identity)) == 1;
    const bool version = GetSoftwareVersion(slot, &q.version) == 1;
    const bool calibration =
        RequestCalDueDate(slot, &d.calibration[0], &d.calibration[1], &d.calibration[2]) == 1;
    const bool oprCalibration =
        RequestOPRCalDueDate(slot, &d.oprCalibration[0], &d.oprCalibration[1],
                             &d.oprCalibration[2]) == 1;
    // The status comes from the library's own query; the round vouches for it as well.
    GetUnitStatus(slot, &q.status[0], &q.status[1], &q.status[2], &q.status[3], &q.status[4],
                  &q.status[5]);
    return identity && version && calibration && oprCalibration;
}

// "head present, data log full"; "none" when no bit is set.
std::string StatusText(const int32_t (&status)[6])
{
    std::string text;
    for (int k = 0; k < 6; ++k) {
        if (status[k] != 0) {
            text += (text.empty() ? "" : ", ") + std::string(kStatusBits[k].name);
        }
    }
    return text.empty() ? "none" : text;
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

    Queued queued;
    if (!AskFresh(
            slot, [&] { return AskQueued(slot, queued); }, kCyclesForStatus)) {
        throw CommandError("meter " + MeterLabel(meter) + " does not answer");
    }
    uint16_t meterSerial = 0;
    const bool haveMeterSerial = Exchange([&] { return RequestSN(slot, &meterSerial) == 1; });
    uint16_t headSerial = 0;
    const bool haveHeadSerial =
        Exchange([&] { return GetHeadSerialNumber(slot, &headSerial) == 1; });
    DeviceInformation info{};
    GetInformation(slot, &info);

    char versionText[32];
    std::snprintf(versionText, sizeof versionText, "%d.%02d", queued.version / 100,
                  queued.version % 100);
    const std::string unknown = "(no answer)";

    Line("slot", std::to_string(slot));
    Line("name", meter.name);
    Line("identity", queued.identity);
    Line("software version", versionText);
    Line("serial number", haveMeterSerial ? std::to_string(meterSerial) : unknown);
    Line("head serial number", haveHeadSerial ? std::to_string(headSerial) : unknown);
    Line("adapter serial", meter.serialNumber);
    Line("adapter", meter.description);
    Line("manufacturer",
         std::string(info.Manufacturer, strnlen(info.Manufacturer, sizeof info.Manufacturer)));
    Line("cal due date", DateText(queued.dates.calibration));
    Line("OPR cal due date", DateText(queued.dates.oprCalibration));
    Line("unit status", StatusText(queued.status));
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
