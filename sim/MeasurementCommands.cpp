// Readings: status, power, irradiance, the reference, light-guide areas, raw counts,
// temperature, the front-panel keys and the head's 1-Wire identity.
#include <array>
#include <cstdio>

#include "Command.h"
#include "MeterCore.h"
#include "ReplyText.h"

namespace tavrin::sim {

namespace {

Reply UnitStatus(MeterCore& meter, const Command&)
{
    return HexNumber("Sta", meter.UnitStatus(), 2, meter.HexMode());
}

Reply OutputPower(MeterCore& meter, const Command&)
{
    return FloatNumber("Pwr", meter.OutputPower(), meter.HexMode());
}

Reply Irradiance(MeterCore& meter, const Command&)
{
    return FloatNumber("Irr", meter.Irradiance(), meter.HexMode());
}

Reply Reference(MeterCore& meter, const Command&)
{
    return FloatNumber("Ref", meter.State().settings.reference, meter.HexMode());
}

Reply CustomAdapterArea(MeterCore& meter, const Command&)
{
    return FloatNumber("CLA", meter.CustomAdapterArea(), meter.HexMode());
}

Reply ActiveArea(MeterCore& meter, const Command&)
{
    return FloatNumber("LGA", meter.ActiveArea(), meter.HexMode());
}

Reply AdCounts(MeterCore& meter, const Command&)
{
    return HexNumber("Rad", meter.AdCounts(), 8, meter.HexMode());
}

Reply Temperature(MeterCore& meter, const Command&)
{
    return FloatNumber("Tmp", meter.Temperature(), meter.HexMode());
}

Reply KeysPressed(MeterCore& meter, const Command&)
{
    return HexNumber("Key", meter.State().keysPressed, 2, meter.HexMode());
}

// The head carries a 1-Wire memory chip. The reply gives its family code and check byte,
// then, when a chip answered, two bytes of its ID, in a layout read by column.
Reply ReadOneWireBus(MeterCore& meter, const Command&)
{
    const MeterState& state = meter.State();
    const std::array<uint8_t, 4> rom = state.headPresent ? state.headRom : std::array<uint8_t, 4>{};
    char text[48];
    if (!meter.HexMode()) {
        std::snprintf(text, sizeof text, "%u,%u,%u,%u", rom[0], rom[1], rom[2], rom[3]);
    } else if (!state.headPresent) {
        std::snprintf(text, sizeof text, "R1B=x00, 00; no head");
    } else {
        std::snprintf(text, sizeof text, "R1B=x%02X, %02X; head ID: %02X %02X", rom[0], rom[1],
                      rom[2], rom[3]);
    }
    return std::string(text);
}

constexpr CommandEntry kTable[] = {
    {"Sta", CommandKind::Query, UnitStatus},        {"Pwr", CommandKind::Query, OutputPower},
    {"Irr", CommandKind::Query, Irradiance},        {"Ref", CommandKind::Query, Reference},
    {"CLA", CommandKind::Query, CustomAdapterArea}, {"LGA", CommandKind::Query, ActiveArea},
    {"Rad", CommandKind::Query, AdCounts},          {"Tmp", CommandKind::Query, Temperature},
    {"Key", CommandKind::Query, KeysPressed},       {"R1B", CommandKind::Action, ReadOneWireBus},
};

}  // namespace

std::span<const CommandEntry> MeasurementCommands()
{
    return kTable;
}

}  // namespace tavrin::sim
