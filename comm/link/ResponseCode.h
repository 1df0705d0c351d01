// The response codes: which command's reply a meter record awaits, and the command each code
// goes out with.
//
// A reply names no command the library could trust, so every command goes out with the code
// its reply is decoded by (replies/ReplyTable.cpp holds one row per code). Queries are named
// after the record field their reply fills, commands that change the meter after what they
// set or do. The library's interfaces carry a code as a plain 16-bit number, hence an unscoped
// enumeration inside a namespace of its own: callers write response::OutputPower and pass it
// wherever a code is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrin {

namespace response {

enum ResponseCode : uint16_t {
    None = 0,  // no reply awaited; a reply read under it only counts as unexpected
    Status = 1,
    OutputPower = 2,
    Reference = 3,
    Irradiance = 4,
    Cla = 5,
    Ad = 6,
    Temperature = 7,
    InputChannel = 8,
    Contrast = 9,
    Pga = 10,
    SetPoint = 11,
    NumStoredReadings = 12,
    NextStoredReading = 13,
    StoredReading = 14,
    ReadingNumber = 15,
    SerialNumber = 16,
    CalDueDate = 17,
    TimeDate = 18,
    Rtc = 19,
    Mode = 20,
    Identity = 21,
    Lgc = 22,
    HexMode = 23,
    DecMode = 24,
    KeysPressed = 25,
    Lga = 26,
    OneWireBus = 27,
    Cld = 28,
    Unused29 = 29,  // sent by no command
    SetInputChannel = 30,
    SetIrrSetPoint = 31,
    SetRefSetPoint = 32,
    SetTimeDate = 33,
    SetRtc = 34,
    SetMode = 35,
    Save = 36,
    AddToDataLog = 37,
    SetContrast = 38,
    SetCld = 39,
    TurnOff = 40,
    Sleep = 41,
    PerformCalibration = 42,
    FiveFreqSetPoints = 43,
    SetFiveFreqSetPoint = 44,
    WaveLength = 45,  // the query and the set alike
    Unused46 = 46,    // sent by no command; decoded as a wavelength reply
    SetOprCalDueDate = 47,
    OprCalDueDate = 48,
    SetHeadSerialNumber = 49,
    HeadSerialNumber = 50,
    SetGainControlState = 51,
    GainControlState = 52,
    SetGainControlLevel = 53,
    GainControlLevel = 54,
    SetWavelengthCalData = 55,
    WavelengthCalData = 56,
    SetHwGainData = 57,
    HwGainData = 58,
    SetCalibrationMode = 59,
    CalibrationMode = 60,
    Unused61 = 61,  // sent by no command
    OffsetSlope = 62,
    SetCalDueDate = 63,
    SetSerialNumber = 64,
    SetTmoData = 65,
    SetTmsData = 66,
    SetTpoData = 67,
    SetTpsData = 68,
    Password = 69,
    SetDefaults = 70,
    SetPga = 71,
    Highest = SetPga,
};

// How the command of each code starts: its whole text where it carries no value, else the
// stem after which the export writes the value (ExportShapes.h). Empty for a code that no
// command sends. An export names only its code, and the text comes from here.
struct StemRow {
    ResponseCode code;
    std::string_view text;
};

inline constexpr StemRow kCommandStems[] = {
    {None, ""},
    {Status, "Sta?"},
    {OutputPower, "Pwr?"},
    {Reference, "Ref?"},
    {Irradiance, "Irr?"},
    {Cla, "CLA?"},
    {Ad, "Rad?"},
    {Temperature, "Tmp?"},
    {InputChannel, "Inp?"},
    {Contrast, "Con?"},
    {Pga, "PGA?"},
    {SetPoint, "Set?"},
    {NumStoredReadings, "Num?"},
    {NextStoredReading, "Next"},
    {StoredReading, "Dat?"},
    {ReadingNumber, "Rec?"},
    {SerialNumber, "S/N?"},
    {CalDueDate, "Cal?"},
    {TimeDate, "RTD?"},
    {Rtc, "RTC?"},
    {Mode, "Mod?"},
    {Identity, "Who?"},
    {Lgc, "LGC?"},
    {HexMode, "Hex"},
    {DecMode, "Dec"},
    {KeysPressed, "Key?"},
    {Lga, "LGA?"},
    {OneWireBus, "R1B"},
    {Cld, "CLD?"},
    {Unused29, ""},
    {SetInputChannel, "Inp="},
    {SetIrrSetPoint, "Set="},
    {SetRefSetPoint, "Ref="},
    {SetTimeDate, "RTD="},
    {SetRtc, "RTC="},
    {SetMode, "Mod="},
    {Save, "Save"},
    {AddToDataLog, "DLog"},
    {SetContrast, "Con="},
    {SetCld, "CLD="},
    {TurnOff, "Off"},
    {Sleep, "Sleep"},
    {PerformCalibration, "DoCal"},
    {FiveFreqSetPoints, "Fav?"},
    {SetFiveFreqSetPoint, "Fav="},
    {WaveLength, "SWL"},  // "?" or "=" and the wavelength follow
    {Unused46, ""},
    {SetOprCalDueDate, "SCD="},
    {OprCalDueDate, "SCD?"},
    {SetHeadSerialNumber, "SHS="},
    {HeadSerialNumber, "SHS?"},
    {SetGainControlState, "KGC="},
    {GainControlState, "KGC?"},
    {SetGainControlLevel, "SGC="},
    {GainControlLevel, "SGC?"},
    {SetWavelengthCalData, "XR"},  // entry digits, "=" and the value follow
    {WavelengthCalData, "XR"},     // entry digits and "?" follow
    {SetHwGainData, "HG"},         // the two indices, "=" and the value follow
    {HwGainData, "HG"},            // the two indices and "?" follow
    {SetCalibrationMode, "SCM="},
    {CalibrationMode, "SCM?"},
    {Unused61, ""},
    {OffsetSlope, "Xfr?"},
    {SetCalDueDate, "Cal="},
    {SetSerialNumber, "S/N="},
    {SetTmoData, "Xbt="},
    {SetTmsData, "Xmt="},
    {SetTpoData, "Xbr="},
    {SetTpsData, "Xmr="},
    {Password, "Psw="},
    {SetDefaults, "Def"},
    {SetPga, "PGA="},
};

// A stem is looked up by its code as the row index: a row missing or out of place would send
// one command under another's code.
constexpr bool EveryStemAtItsCode()
{
    size_t row = 0;
    for (const StemRow& stem : kCommandStems) {
        if (stem.code != row++) {
            return false;
        }
    }
    return row == Highest + 1;
}
static_assert(EveryStemAtItsCode(), "kCommandStems: row i must hold response code i");

}  // namespace response

using response::ResponseCode;

// The text the command of a code starts with; empty for a code no command sends.
constexpr std::string_view CommandStem(uint16_t code)
{
    return code <= response::Highest ? response::kCommandStems[code].text : std::string_view{};
}

}  // namespace tavrin
