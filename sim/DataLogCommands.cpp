/*
 * Stores readings in the meter's log and answers the commands that walk through it. The log and
 * its cursor live in MeterState, so the handlers share them: one query resets the cursor, "Next"
 * advances it, and the two other queries look at the reading under it without moving it. Adding a
 * reading leaves the cursor where it is.
 */
#include <algorithm>

#include "Command.h"
#include "DataLog.h"
#include "ReplyText.h"

namespace tavrin::sim {

bool LogCurrentReading(MeterCore& meter)
{
    MeterState& state = meter.State();
    if (state.dataLog.size() >= state.logCapacity) {
        return false;
    }
    const MeterDate today = meter.Today();
    StoredReading reading;
    // Numbers start at 1, which leaves 0 free to mean "past the last reading" in ReadingNumber.
    reading.number = static_cast<uint16_t>(state.dataLog.size() + 1);
    reading.wavelength = state.workingWavelength;
    // Seven bits of year, four of month, five of day: 12/31/10 packs as 10 * 512 + 12 * 32 + 31 =
    // 5535, or 0x159F.
    reading.packedDate = static_cast<uint16_t>((today.year << 9) | (today.month << 5) | today.day);
    reading.power = meter.OutputPower();
    // Divides the power just stored. Calling Irradiance() would draw new noise, and the two stored
    // values would no longer agree.
    reading.irradiance = reading.power / meter.ActiveArea();
    reading.channel = state.settings.inputChannel;
    state.dataLog.push_back(reading);
    return true;
}

std::string ReadingDigits(const StoredReading& reading)
{
    // The widths add up to the 30 digits: 4 + 4 + 4 + 8 + 8 + 2.
    return HexDigits(reading.number, 4) + HexDigits(reading.wavelength, 4) +
           HexDigits(reading.packedDate, 4) + FloatDigits(reading.power) +
           FloatDigits(reading.irradiance) + HexDigits(reading.channel, 2);
}

namespace {

uint32_t LogSize(const MeterState& state)
{
    return static_cast<uint32_t>(state.dataLog.size());
}

Reply NumberOfReadings(MeterCore& meter, const Command&)
{
    // This query changes state: asking for the count also restarts the walk.
    meter.State().logCursor = 0;
    return HexNumber("Num", LogSize(meter.State()), 4, meter.HexMode());
}

Reply NextReading(MeterCore& meter, const Command&)
{
    MeterState& state = meter.State();
    // The cursor stops one past the last reading: with three readings it goes 0, 1, 2, 3 and stays
    // at 3. The reply is the total count, not the new position.
    state.logCursor = std::min(state.logCursor + 1, state.dataLog.size());
    return HexNumber("Num", LogSize(state), 4, meter.HexMode());
}

// The record is a dump of fixed-width hex digits in both modes; only the marker differs.
Reply StoredReadingAtCursor(MeterCore& meter, const Command&)
{
    const MeterState& state = meter.State();
    // An empty log ends here at once, since the cursor can be no lower than 0.
    if (state.logCursor >= state.dataLog.size()) {
        return std::string(kEndOfDatalog);
    }
    const std::string prefix = meter.HexMode() ? "Dat=x" : "Dat=";
    return prefix + ReadingDigits(state.dataLog[state.logCursor]);
}

Reply ReadingNumber(MeterCore& meter, const Command&)
{
    const MeterState& state = meter.State();
    const uint32_t number =
        state.logCursor < state.dataLog.size() ? state.dataLog[state.logCursor].number : 0;
    return HexNumber("Rec", number, 4, meter.HexMode());
}

Reply AddToLog(MeterCore& meter, const Command&)
{
    // A full log makes the meter refuse the command instead of overwriting old readings.
    if (!LogCurrentReading(meter)) {
        return std::nullopt;
    }
    return HexNumber("Rec", meter.State().dataLog.back().number, 4, meter.HexMode());
}

constexpr CommandEntry kTable[] = {
    {"Num", CommandKind::Query, NumberOfReadings},
    {"Next", CommandKind::Action, NextReading},
    {"Dat", CommandKind::Query, StoredReadingAtCursor},
    {"Rec", CommandKind::Query, ReadingNumber},
    {"DLog", CommandKind::Action, AddToLog},
};

}  // namespace

std::span<const CommandEntry> DataLogCommands()
{
    return kTable;
}

}  // namespace tavrin::sim
