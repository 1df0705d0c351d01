// Instrument settings and actions: input channel, set points, clock, mode, contrast, light
// guide, the five wavelength options, identity, reply number mode, save, off, sleep, zero.
#include <cstdio>

#include "Command.h"
#include "CommandArguments.h"
#include "MeterCore.h"
#include "ReplyText.h"

namespace tavrin::sim {

namespace {

Reply InputChannel(MeterCore& meter, const Command&)
{
    // The query writes the channel in decimal digits even in hex mode, unlike the answer to a
    // change: channel 12 reads "Inp=x12" here and "Inp=x0C" from SelectInputChannel.
    return TwoDecimalDigits("Inp", meter.State().settings.inputChannel, meter.HexMode());
}

// The answer to a channel change is the channel now in use, in the usual hex form.
Reply SelectInputChannel(MeterCore& meter, const Command& command)
{
    // The limit of 99 keeps the value within two digits and within the uint8_t it is cast to.
    const auto channel = ParseDecimal(command.argument, 99);
    if (!channel) {
        return std::nullopt;
    }
    meter.State().settings.inputChannel = static_cast<uint8_t>(*channel);
    return HexNumber("Inp", *channel, 2, meter.HexMode());
}

Reply IrradianceSetPoint(MeterCore& meter, const Command&)
{
    return FloatNumber("Set", meter.State().settings.irradianceSetPoint, meter.HexMode());
}

// The argument is read in memory order, not with ParseMarkedFloat as the calibration values are,
// while the reply puts the most significant byte first. The host should compare values, not
// digits.
Reply SetIrradianceSetPoint(MeterCore& meter, const Command& command)
{
    const auto value = ParseMemoryOrderFloat(command.argument);
    if (!value) {
        return std::nullopt;
    }
    meter.State().settings.irradianceSetPoint = *value;
    return IrradianceSetPoint(meter, command);
}

// Reads its argument as the set point does. The table below has no query for "Ref", so the reply
// is built here from the new value.
Reply SetReference(MeterCore& meter, const Command& command)
{
    const auto value = ParseMemoryOrderFloat(command.argument);
    if (!value) {
        return std::nullopt;
    }
    meter.State().settings.reference = *value;
    return FloatNumber("Ref", *value, meter.HexMode());
}

Reply MeterDateText(MeterCore& meter, const Command&)
{
    // The date is fetched once, so the three groups belong to the same day even if midnight passes
    // meanwhile.
    const MeterDate today = meter.Today();
    return GroupsText("RTD", today.month, today.day, today.year, '/');
}

Reply SetMeterDate(MeterCore& meter, const Command& command)
{
    const auto groups = ParseGroups(command.argument, '/');
    // The groups are tested first, since they can be read only when the text did split. SetToday
    // may still turn the date down, and either case ends in "Err".
    if (!groups || !meter.SetToday((*groups)[0], (*groups)[1], (*groups)[2])) {
        return std::nullopt;
    }
    return MeterDateText(meter, command);
}

Reply MeterTimeText(MeterCore& meter, const Command&)
{
    // One reading of the clock serves all three groups; separate readings could mix 09:59:59 and
    // 10:00:00 into a time that never was.
    const TimeOfDay now = meter.Now();
    return GroupsText("RTC", now.hours, now.minutes, now.seconds, ':');
}

Reply SetMeterTime(MeterCore& meter, const Command& command)
{
    const auto groups = ParseGroups(command.argument, ':');
    if (!groups || !meter.SetNow((*groups)[0], (*groups)[1], (*groups)[2])) {
        return std::nullopt;
    }
    // The reply asks the clock again and does not echo the argument, so it shows the time the
    // meter now keeps.
    return MeterTimeText(meter, command);
}

Reply CalDueDate(MeterCore& meter, const Command&)
{
    const MeterDate& due = meter.State().calDueDate;
    return GroupsText("Cal", due.month, due.day, due.year, '/');
}

Reply Mode(MeterCore& meter, const Command&)
{
    return HexNumber("Mod", meter.State().settings.mode, 4, meter.HexMode());
}

Reply SetMode(MeterCore& meter, const Command& command)
{
    // The limit is the largest value the 16-bit field holds, so the cast below loses nothing. The
    // argument is decimal but the reply is hex in hex mode.
    const auto mode = ParseDecimal(command.argument, 0xFFFF);
    if (!mode) {
        return std::nullopt;
    }
    meter.State().settings.mode = static_cast<uint16_t>(*mode);
    return Mode(meter, command);
}

Reply Contrast(MeterCore& meter, const Command&)
{
    return HexNumber("Con", meter.State().settings.contrast, 2, meter.HexMode());
}

Reply SetContrast(MeterCore& meter, const Command& command)
{
    // Up to 255, the full range of the uint8_t. In hex mode a contrast of 32 is answered
    // "Con=x20".
    const auto contrast = ParseDecimal(command.argument, 0xFF);
    if (!contrast) {
        return std::nullopt;
    }
    meter.State().settings.contrast = static_cast<uint8_t>(*contrast);
    return Contrast(meter, command);
}

Reply CustomAdapter(MeterCore& meter, const Command&)
{
    return HexNumber("CLD", meter.State().settings.customAdapter, 2, meter.HexMode());
}

// Zero is a valid diameter and means no custom adapter; LightGuideCaption then names the open
// aperture.
Reply SetCustomAdapter(MeterCore& meter, const Command& command)
{
    const auto diameter = ParseDecimal(command.argument, 0xFF);
    if (!diameter) {
        return std::nullopt;
    }
    meter.State().settings.customAdapter = static_cast<uint8_t>(*diameter);
    return CustomAdapter(meter, command);
}

// The light guide in use, as the meter's display names it; the caption comes last.
Reply LightGuideCaption(MeterCore& meter, const Command&)
{
    const unsigned diameter = meter.State().settings.customAdapter;
    char text[40];
    if (diameter == 0) {
        std::snprintf(text, sizeof text, "LGC=0,Open aperture");
    } else {
        // The diameter is decimal in both number modes, since this text does not depend on
        // HexMode. The longest case, 255, takes 24 characters and fits the buffer.
        std::snprintf(text, sizeof text, "LGC=%u,Custom %u mm LG", diameter, diameter);
    }
    return std::string(text);
}

Reply AmplifierGain(MeterCore& meter, const Command&)
{
    return HexNumber("PGA", meter.State().settings.pga, 2, meter.HexMode());
}

Reply Identity(MeterCore& meter, const Command&)
{
    return "Who=" + meter.State().identity;
}

Reply WavelengthOptions(MeterCore& meter, const Command&)
{
    const auto& options = meter.State().wavelengthOptions;
    // Decimal mode needs the commas because the numbers vary in length: the factory options read
    // "365,385,405,450,470".
    if (!meter.HexMode()) {
        char text[40];
        std::snprintf(text, sizeof text, "%u,%u,%u,%u,%u", options[0], options[1], options[2],
                      options[3], options[4]);
        return std::string(text);
    }
    // One "x" stands before all five options, which follow without separators. The fixed four
    // digits let the host split them: the factory options give "Fav=x016D0181019501C201D6".
    std::string text = "Fav=x";
    for (uint16_t option : options) {
        text += HexDigits(option, 4);
    }
    return text;
}

// "x", the option number 01 to 05, the wavelength in four hex digits.
Reply SetWavelengthOption(MeterCore& meter, const Command& command)
{
    const std::string_view argument = command.argument;
    // The length is tested first, so front() never meets an empty argument and the cuts below have
    // the characters they need.
    if (argument.size() != 7 || argument.front() != 'x') {
        return std::nullopt;
    }
    const auto option = ParseDecimal(argument.substr(1, 2), 5);
    const auto wavelength = ParseHex(argument.substr(3), 4);
    // Option 0 is within the limit given to ParseDecimal but has no array entry, and subtracting 1
    // from it would wrap, so it is refused here. "x030195" sets option 3, at index 2, to 405 nm.
    if (!option || *option == 0 || !wavelength) {
        return std::nullopt;
    }
    meter.State().wavelengthOptions[*option - 1] = static_cast<uint16_t>(*wavelength);
    return std::string(kDone);
}

// Only counts the request. The settings already live in the state, and "Def" still goes back to
// state.defaults, not to what was current at the save.
Reply Save(MeterCore& meter, const Command&)
{
    ++meter.State().saveCount;
    return std::string(kDone);
}

Reply SwitchOff(MeterCore& meter, const Command&)
{
    // The reply to "Off" still goes out, because Receive looks at the power state only before it
    // takes the next byte. Break does not undo this state; PowerKey does.
    meter.State().power = PowerState::Off;
    return std::string(kDone);
}

Reply Sleep(MeterCore& meter, const Command&)
{
    // Answered like "Off", but either Break or PowerKey ends it.
    meter.State().power = PowerState::Asleep;
    return std::string(kDone);
}

Reply Zero(MeterCore& meter, const Command&)
{
    meter.Zero();
    return std::string(kDone);
}

// AnswerLine also takes this command without check digits, so a terminal user can return to hex
// replies by typing "Hex" alone.
Reply HexReplies(MeterCore& meter, const Command&)
{
    meter.State().hexReplies = true;
    return std::string(kDone);
}

Reply DecimalReplies(MeterCore& meter, const Command&)
{
    // Changes how numbers are written from the next command on; dates, times, the identity and the
    // light guide caption keep their names and form.
    meter.State().hexReplies = false;
    return std::string(kDone);
}

// "Set" in the first column is the name of the irradiance set point command and has nothing to do
// with CommandKind::Set. "Cal" and "PGA" have only their queries here; their setters are among the
// service commands.
constexpr CommandEntry kTable[] = {
    {"Inp", CommandKind::Query, InputChannel},
    {"Inp", CommandKind::Set, SelectInputChannel},
    {"Set", CommandKind::Query, IrradianceSetPoint},
    {"Set", CommandKind::Set, SetIrradianceSetPoint},
    {"Ref", CommandKind::Set, SetReference},
    {"RTD", CommandKind::Query, MeterDateText},
    {"RTD", CommandKind::Set, SetMeterDate},
    {"RTC", CommandKind::Query, MeterTimeText},
    {"RTC", CommandKind::Set, SetMeterTime},
    {"Cal", CommandKind::Query, CalDueDate},
    {"Mod", CommandKind::Query, Mode},
    {"Mod", CommandKind::Set, SetMode},
    {"Con", CommandKind::Query, Contrast},
    {"Con", CommandKind::Set, SetContrast},
    {"CLD", CommandKind::Query, CustomAdapter},
    {"CLD", CommandKind::Set, SetCustomAdapter},
    {"LGC", CommandKind::Query, LightGuideCaption},
    {"PGA", CommandKind::Query, AmplifierGain},
    {"Who", CommandKind::Query, Identity},
    {"Fav", CommandKind::Query, WavelengthOptions},
    {"Fav", CommandKind::Set, SetWavelengthOption},
    {"Save", CommandKind::Action, Save},
    {"Off", CommandKind::Action, SwitchOff},
    {"Sleep", CommandKind::Action, Sleep},
    {"DoCal", CommandKind::Action, Zero},
    {"Hex", CommandKind::Action, HexReplies},
    {"Dec", CommandKind::Action, DecimalReplies},
};

}  // namespace

std::span<const CommandEntry> SettingCommands()
{
    // Refers to the static table above, so the caller has nothing to keep alive or free.
    return kTable;
}

}  // namespace tavrin::sim
