// The response codes: which command's reply a meter record awaits.
//
// A reply names no command the library could trust, so every command goes out with the code
// its reply is decoded by (replies/ReplyTable.cpp holds one row per code). Queries are named
// after the record field their reply fills, commands that change the meter after what they
// set or do. The library's interfaces carry a code as a plain 16-bit number, hence an unscoped
// enumeration inside a namespace of its own: callers write response::OutputPower and pass it
// wherever a code is taken.
#pragma once

#include <cstdint>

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

}  // namespace response

using response::ResponseCode;

}  // namespace tavrin
