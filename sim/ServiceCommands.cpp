// Calibration and service data: working wavelength, the two calibration tables, serial
// numbers, due dates, gain control, calibration mode, amplifier gain, the transfer offset and
// slope, the temperature coefficients, the service password and the factory defaults.
#include <cstdio>

#include "Command.h"
#include "CommandArguments.h"
#include "MeterCore.h"
#include "ReplyText.h"

namespace tavrin::sim {

namespace {

// The wavelength calibration table covers 0 to 999 nm; the optics pass 200 nm and up.
constexpr uint16_t kLowestWavelength = 200;
// Entry 999 / 10 = 99 is the last of wavelengthCal, so a higher limit would need a longer table.
constexpr uint16_t kHighestWavelength = 999;

Reply WorkingWavelength(MeterCore& meter, const Command&)
{
    return HexNumber("SWL", meter.State().workingWavelength, 4, meter.HexMode());
}

// A wavelength the meter cannot work at leaves the old one, which the reply reports.
Reply SetWorkingWavelength(MeterCore& meter, const Command& command)
{
    const auto wavelength = ParseMarkedWord(command.argument);
    if (!wavelength) {
        return std::nullopt;
    }
    // Both limits are themselves allowed. With 405 in use, a request for 1000 is answered
    // "SWL=x0195" in hex mode, the old value, and not "Err"; only an argument that does not parse
    // gets "Err". The host must compare the reply to learn whether its value was taken.
    if (*wavelength >= kLowestWavelength && *wavelength <= kHighestWavelength) {
        meter.State().workingWavelength = *wavelength;
    }
    return WorkingWavelength(meter, command);
}

// Reads month, day and year in that order. The text must split into groups and the groups must
// form a calendar date before a value comes back, so the setters below never store half a date.
std::optional<MeterDate> ParseDate(std::string_view text)
{
    const auto groups = ParseGroups(text, '/');
    if (!groups) {
        return std::nullopt;
    }
    const MeterDate date{(*groups)[0], (*groups)[1], (*groups)[2]};
    if (!IsCalendarDate(date)) {
        return std::nullopt;
    }
    return date;
}

Reply OprCalDueDate(MeterCore& meter, const Command&)
{
    const MeterDate& due = meter.State().oprCalDueDate;
    return GroupsText("SCD", due.month, due.day, due.year, '/');
}

// Answers with the stored date read back through the query handler, so both replies keep the same
// form.
Reply SetOprCalDueDate(MeterCore& meter, const Command& command)
{
    const auto date = ParseDate(command.argument);
    if (!date) {
        return std::nullopt;
    }
    meter.State().oprCalDueDate = *date;
    return OprCalDueDate(meter, command);
}

// Answers kDone instead of the date. The query for "Cal" is in the setting commands' table, and
// both work on calDueDate.
Reply SetCalDueDate(MeterCore& meter, const Command& command)
{
    const auto date = ParseDate(command.argument);
    if (!date) {
        return std::nullopt;
    }
    meter.State().calDueDate = *date;
    return std::string(kDone);
}

Reply HeadSerialNumber(MeterCore& meter, const Command&)
{
    return HexNumber("SHS", meter.State().headSerialNumber, 4, meter.HexMode());
}

// Takes a marked word, unlike the meter's own serial number below, which comes as plain decimal
// digits.
Reply SetHeadSerialNumber(MeterCore& meter, const Command& command)
{
    const auto serial = ParseMarkedWord(command.argument);
    if (!serial) {
        return std::nullopt;
    }
    meter.State().headSerialNumber = *serial;
    return HeadSerialNumber(meter, command);
}

Reply SerialNumber(MeterCore& meter, const Command&)
{
    return HexNumber("S/N", meter.State().serialNumber, 4, meter.HexMode());
}

// Four decimal digits, as on the meter's label.
Reply SetSerialNumber(MeterCore& meter, const Command& command)
{
    // The length is tested apart from the value, so leading zeros are required: "0042" stores 42
    // and "42" is refused. The query then answers in hex, "S/N=x002A".
    const auto serial =
        command.argument.size() == 4 ? ParseDecimal(command.argument, 9999) : std::nullopt;
    if (!serial) {
        return std::nullopt;
    }
    meter.State().serialNumber = static_cast<uint16_t>(*serial);
    return std::string(kDone);
}

// The two-digit settings: the host writes two decimal digits behind "x"; the meter answers
// with the value in hex, which the host reads as hex.
template <uint8_t MeterSettings::*Field>
Reply TwoDigitSetting(MeterCore& meter, const Command& command)
{
    // The reply takes its name from the command, which lets one template serve several commands;
    // Field picks the setting at compile time.
    return HexNumber(command.name, meter.State().settings.*Field, 2, meter.HexMode());
}

// The digits mean decimal on the way in and hex on the way out. In hex mode "SGC=x12" stores 12
// and is answered "SGC=x0C", so the reply is not an echo of the argument.
template <uint8_t MeterSettings::*Field>
Reply SetTwoDigitSetting(MeterCore& meter, const Command& command)
{
    const auto value = ParseMarkedTwoDigits(command.argument);
    if (!value) {
        return std::nullopt;
    }
    meter.State().settings.*Field = *value;
    return TwoDigitSetting<Field>(meter, command);
}

// Kept apart from SetTwoDigitSetting because it answers kDone, not the new value. The "PGA" query
// is in the setting commands' table.
Reply SetAmplifierGain(MeterCore& meter, const Command& command)
{
    const auto value = ParseMarkedTwoDigits(command.argument);
    if (!value) {
        return std::nullopt;
    }
    meter.State().settings.pga = *value;
    return std::string(kDone);
}

// The table entry of a calibration command, or nothing when its name carries none.
float* TableEntry(MeterCore& meter, const Command& command)
{
    if (command.index < 0) {
        return nullptr;
    }
    // The pointer returned leads into the live state, so a write through it changes the table
    // itself.
    MeterState& state = meter.State();
    const auto index = static_cast<std::size_t>(command.index);
    // The command table gives these handlers only "XR" and "HG", so a name other than "XR" means
    // the gain table. A third table would need its own branch here.
    if (command.name == "XR") {
        return &state.wavelengthCal[index];
    }
    // The tens digit is the range and the ones digit the stage: index 47 is range 4, stage 7,
    // which FactoryState sets to about 10700 (10000 times 1.07).
    return &state.hardwareGain[index / 10][index % 10];
}

std::string TableEntryName(const Command& command)
{
    // Table indices run 0 to 99: two digits behind the table's two letters.
    char name[16];
    // The precision in "%.2s" stops the read after two characters, since a string_view need not
    // end in a null. Name "XR" with index 7 gives "XR07".
    std::snprintf(name, sizeof name, "%.2s%02d", command.name.data(), command.index % 100);
    return name;
}

Reply CalibrationTableEntry(MeterCore& meter, const Command& command)
{
    const float* entry = TableEntry(meter, command);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return FloatNumber(TableEntryName(command), *entry, meter.HexMode());
}

Reply SetCalibrationTableEntry(MeterCore& meter, const Command& command)
{
    float* entry = TableEntry(meter, command);
    const auto value = ParseMarkedFloat(command.argument);
    // Both checks come before the write, so a bad value or a name without an index leaves the
    // table unchanged.
    if (entry == nullptr || !value) {
        return std::nullopt;
    }
    *entry = *value;
    // Reads the entry back from the table. With 1.0 stored in entry 40 the reply is
    // "XR40=x3F800000" in hex mode and "1" in decimal mode.
    return CalibrationTableEntry(meter, command);
}

Reply OffsetAndSlope(MeterCore& meter, const Command&)
{
    const MeterSettings& s = meter.State().settings;
    if (!meter.HexMode()) {
        char text[40];
        // Six significant digits take at most 12 characters per number, sign and exponent
        // included, so both numbers and the comma fit the buffer. The factory values 0 and 1 read
        // "0,1" here and "Xfr=x00000000,x3F800000" in hex mode.
        std::snprintf(text, sizeof text, "%.6g,%.6g", static_cast<double>(s.offset),
                      static_cast<double>(s.slope));
        return std::string(text);
    }
    // The second float stands ten characters after the first: eight digits, ",x".
    return "Xfr=x" + FloatDigits(s.offset) + ",x" + FloatDigits(s.slope);
}

// One setter for the temperature coefficients, with Field naming the one to change. It sets no
// limits of its own on the number, and answers kDone.
template <float MeterSettings::*Field>
Reply SetCoefficient(MeterCore& meter, const Command& command)
{
    const auto value = ParseMarkedFloat(command.argument);
    if (!value) {
        return std::nullopt;
    }
    meter.State().settings.*Field = *value;
    return std::string(kDone);
}

Reply ServicePassword(MeterCore& meter, const Command& command)
{
    MeterState& state = meter.State();
    // The flag takes the result of each comparison, so a wrong password also ends an earlier
    // unlock. The match is exact in length and case.
    state.serviceUnlocked = command.argument == state.servicePassword;
    if (!state.serviceUnlocked) {
        return std::nullopt;
    }
    return std::string(kDone);
}

Reply RestoreDefaults(MeterCore& meter, const Command&)
{
    MeterState& state = meter.State();
    // Copies the whole MeterSettings. What lies outside it, such as the working wavelength, both
    // calibration tables, the due dates and the reply number mode, keeps its value. A new field in
    // MeterSettings is restored without a change here.
    state.settings = state.defaults;
    return std::string(kDone);
}

// Name and kind together mark an entry, so a name may stand once per kind. "XR" and "HG" stand
// without their index digits, which reach the handler as command.index.
constexpr CommandEntry kTable[] = {
    {"SWL", CommandKind::Query, WorkingWavelength},
    {"SWL", CommandKind::Set, SetWorkingWavelength},
    {"SCD", CommandKind::Query, OprCalDueDate},
    {"SCD", CommandKind::Set, SetOprCalDueDate},
    {"Cal", CommandKind::Set, SetCalDueDate},
    {"SHS", CommandKind::Query, HeadSerialNumber},
    {"SHS", CommandKind::Set, SetHeadSerialNumber},
    {"S/N", CommandKind::Query, SerialNumber},
    {"S/N", CommandKind::Set, SetSerialNumber},
    {"KGC", CommandKind::Query, TwoDigitSetting<&MeterSettings::gainControlState>},
    {"KGC", CommandKind::Set, SetTwoDigitSetting<&MeterSettings::gainControlState>},
    {"SGC", CommandKind::Query, TwoDigitSetting<&MeterSettings::gainControlLevel>},
    {"SGC", CommandKind::Set, SetTwoDigitSetting<&MeterSettings::gainControlLevel>},
    {"SCM", CommandKind::Query, TwoDigitSetting<&MeterSettings::calibrationMode>},
    {"SCM", CommandKind::Set, SetTwoDigitSetting<&MeterSettings::calibrationMode>},
    {"PGA", CommandKind::Set, SetAmplifierGain},
    {"XR", CommandKind::Query, CalibrationTableEntry},
    {"XR", CommandKind::Set, SetCalibrationTableEntry},
    {"HG", CommandKind::Query, CalibrationTableEntry},
    {"HG", CommandKind::Set, SetCalibrationTableEntry},
    {"Xfr", CommandKind::Query, OffsetAndSlope},
    {"Xbt", CommandKind::Set, SetCoefficient<&MeterSettings::tempOffset>},
    {"Xmt", CommandKind::Set, SetCoefficient<&MeterSettings::tempSlope>},
    {"Xbr", CommandKind::Set, SetCoefficient<&MeterSettings::powerTempOffset>},
    {"Xmr", CommandKind::Set, SetCoefficient<&MeterSettings::powerTempSlope>},
    {"Psw", CommandKind::Set, ServicePassword},
    {"Def", CommandKind::Action, RestoreDefaults},
};

}  // namespace

std::span<const CommandEntry> ServiceCommands()
{
    // The table has static storage, so the span stays valid as long as the program runs.
    return kTable;
}

}  // namespace tavrin::sim
