// The response-code table: for each code, how its reply is accepted and which
// record fields it fills. The meter's replies carry no command name the library could trust,
// so a reply is always read by the code of the one command that awaits it.
#include "replies/ReplyTable.h"

#include <array>
#include <cstring>
#include <string_view>

#include "replies/Decoders.h"

namespace tavrin {

namespace {

enum class Acceptance {
    Plain,         // decoded whatever the text holds
    Acknowledged,  // decoded, and the exchange counts as accepted
    ErrTested,     // decoded and accepted only when the text holds no "Err"
};

struct Reply {
    CTavrinComm& comm;
    uint16_t index;
    CFTDIDevice& record;

    std::string_view Text() const
    {
        return {record.LineBuffer, ::strnlen(record.LineBuffer, sizeof record.LineBuffer)};
    }
    bool Contains(std::string_view part) const
    {
        return Text().find(part) != std::string_view::npos;
    }
    bool StartsWithE() const { return record.LineBuffer[0] == 'E'; }
};

using Decode = void (*)(Reply&);

struct ReplyRule {
    ResponseCode code;
    std::string_view command;  // how the command starts; empty for a code no command sends
    Acceptance acceptance;
    Decode decode;  // null: the reply stores nothing
};

// ---- Decoding actions shared by several codes ----

template <float CFTDIDevice::*Field>
void Float(Reply& r)
{
    r.record.*Field = DecodeFloat(r.record);
}

template <typename T, T CFTDIDevice::*Field, uint8_t Width>
void Hex(Reply& r)
{
    r.record.*Field = static_cast<T>(DecodeHex(r.record, 0, Width));
}

// Dates and times travel as three two-digit groups "nn/nn/nn". These fields keep the third
// group first, then the first and the second; the exports hand them out in text order.
template <uint8_t (CFTDIDevice::*Field)[3]>
void DateThirdFirst(Reply& r)
{
    uint8_t(&date)[3] = r.record.*Field;
    date[1] = static_cast<uint8_t>(DecodeDatePart(r.record, 0));
    date[2] = static_cast<uint8_t>(DecodeDatePart(r.record, 3));
    date[0] = static_cast<uint8_t>(DecodeDatePart(r.record, 6));
}

void ClockInTextOrder(Reply& r)
{
    for (uint8_t group = 0; group < 3; ++group) {
        r.record.RTC[group] = static_cast<uint8_t>(DecodeDatePart(r.record, 3 * group));
    }
}

void Contrast(Reply& r)
{
    r.record.Contrast = static_cast<uint8_t>(DecodeHex(r.record, 0, 2));
    r.record.ContrastNew = 1;
}

void Identity(Reply& r)
{
    DecodeText(r.record, r.record.Identity);
}

// The LGC reply lists its settings separated by commas; the last one is kept.
void TextAfterLastComma(Reply& r)
{
    const std::string_view text = r.Text();
    size_t start = 0;
    for (size_t i = text.size(); i-- > 1;) {
        if (text[i] == ',') {
            start = i + 1;
            break;
        }
    }
    if (start < text.size()) {
        const std::string_view tail = text.substr(start);
        std::memcpy(r.record.LGCText, tail.data(), tail.size());
        r.record.LGCText[tail.size()] = '\0';
    }
}

// The meter refuses a switch of its number form with a reply starting with "E".
void NumberFormatRefusal(Reply& r)
{
    if (r.StartsWithE()) {
        r.comm.SetLinkStatus(r.index, link_status::kNumberFormatRefused);
    }
}

// A setting the meter refused ("E...") is sent once more: the frame just before the read
// position is the one last written, since nothing else is written while a reply is awaited.
void ResendOnRefusal(Reply& r)
{
    if (!r.StartsWithE()) {
        return;
    }
    const uint16_t last =
        r.record.QueueReadPos == 0 ? kQueueEntries - 1 : r.record.QueueReadPos - 1;
    const QueuedFrame& entry = r.record.CommandQueue[last];
    r.comm.EnqueueFrame(r.index, reinterpret_cast<const uint8_t*>(entry.Text),
                        ::strnlen(entry.Text, sizeof entry.Text), r.record.PendingCode);
}

void OneWireBus(Reply& r)
{
    uint8_t* bus = r.record.OneWireBus;
    bus[0] = static_cast<uint8_t>(DecodeHex(r.record, 0, 2));
    bus[1] = static_cast<uint8_t>(DecodeHex(r.record, 4, 2));
    // The second pair is only there when the bus found a device.
    if (bus[0] != 0 && bus[1] != 0) {
        bus[2] = static_cast<uint8_t>(DecodeHex(r.record, 17, 2));
        bus[3] = static_cast<uint8_t>(DecodeHex(r.record, 20, 2));
    }
}

// A stored reading comes as "Dat=x" plus 30 digits (three words, two singles, one byte), or
// in the older "Dat=" form whose words sit four characters further on.
void StoredReading(Reply& r)
{
    CFTDIDevice& d = r.record;
    if (r.Contains("End Of Datalog")) {
        return;
    }
    uint8_t wordOffset = 0;
    uint8_t byteOffset = 28;
    if (!r.Contains("Dat=x")) {
        if (!r.Contains("Dat=")) {
            return;
        }
        wordOffset = 4;
        byteOffset = 32;
    }
    for (uint8_t k = 0; k < 3; ++k) {
        d.StoredReadingWords[k] = static_cast<uint16_t>(DecodeHex(d, wordOffset + 4 * k, 4));
    }
    d.StoredReadingValues[0] = DecodeFloatAt(d, 12);
    d.StoredReadingValues[1] = DecodeFloatAt(d, 20);
    d.StoredReadingByte = static_cast<uint8_t>(DecodeHex(d, byteOffset, 2));
    d.ReplyOk = 1;
}

void FiveFreqSetPoints(Reply& r)
{
    for (uint8_t k = 0; k < 5; ++k) {
        r.record.FiveFreqSetPoints[k] = static_cast<uint16_t>(DecodeHex(r.record, 4 * k, 4));
    }
    r.record.FiveFreqSetPointsNew = 1;
}

void WaveLength(Reply& r)
{
    r.record.WaveLength = static_cast<uint16_t>(DecodeHex(r.record, 0, 4));
    r.record.WaveLengthNew = 1;
}

void OffsetSlope(Reply& r)
{
    r.record.OffsetSlope[0] = DecodeFloatAt(r.record, 0);
    r.record.OffsetSlope[1] = DecodeFloatAt(r.record, 10);
}

void CountUnexpected(Reply& r)
{
    ++r.record.UnexpectedReplyCount;
}

using C = ResponseCode;
using D = CFTDIDevice;
using A = Acceptance;

// One row per response code, in code order. Code 0 and the codes that no command sends count
// as unexpected.
constexpr std::array<ReplyRule, kHighestResponseCode + 1> kRules = {{
    {C::None, "", A::Plain, CountUnexpected},
    {C::Status, "Sta?", A::Plain, Hex<uint16_t, &D::UnitStatus, 2>},
    {C::OutputPower, "Pwr?", A::Plain, Float<&D::OutputPower>},
    {C::Reference, "Ref?", A::Plain, Float<&D::Reference>},
    {C::Irradiance, "Irr?", A::Plain, Float<&D::Irradiance>},
    {C::Cla, "CLA?", A::Plain, Float<&D::CLA>},
    {C::Ad, "Rad?", A::Plain, [](Reply& r) { r.record.AD = DecodeHex32(r.record); }},
    {C::Temperature, "Tmp?", A::Plain, Float<&D::Temperature>},
    {C::InputChannel, "Inp?", A::Plain,
     [](Reply& r) { r.record.InputChannel = static_cast<uint8_t>(DecodeDecimal2(r.record)); }},
    {C::Contrast, "Con?", A::Plain, Contrast},
    {C::Pga, "PGA?", A::ErrTested, Hex<uint8_t, &D::PGA, 2>},
    {C::SetPoint, "Set?", A::Plain, Float<&D::SetPoint>},
    {C::NumStoredReadings, "Num?", A::Acknowledged, Hex<uint16_t, &D::NumStoredReadings, 4>},
    {C::NextStoredReading, "Next", A::Acknowledged, Hex<uint16_t, &D::NumStoredReadings, 4>},
    {C::StoredReading, "Dat?", A::Plain, StoredReading},
    {C::ReadingNumber, "Rec?", A::Acknowledged, Hex<uint16_t, &D::ReadingNumber, 4>},
    {C::SerialNumber, "S/N?", A::ErrTested, Hex<uint16_t, &D::SN, 4>},
    {C::CalDueDate, "Cal?", A::Plain, DateThirdFirst<&D::CalDueDate>},
    {C::TimeDate, "RTD?", A::Plain, DateThirdFirst<&D::TimeDate>},
    {C::Rtc, "RTC?", A::Plain, ClockInTextOrder},
    {C::Mode, "Mod?", A::Plain, Hex<uint16_t, &D::Mode, 4>},
    {C::Identity, "Who?", A::Plain, Identity},
    {C::Lgc, "LGC?", A::Plain, TextAfterLastComma},
    {C::HexMode, "Hex", A::Plain, NumberFormatRefusal},
    {C::DecMode, "Dec", A::Plain, NumberFormatRefusal},
    {C::KeysPressed, "Key?", A::Plain, Hex<uint8_t, &D::KeysPressed, 2>},
    {C::Lga, "LGA?", A::Plain, Float<&D::LGA>},
    {C::OneWireBus, "R1B", A::Plain, OneWireBus},
    {C::Cld, "CLD?", A::Plain, Hex<uint8_t, &D::CLD, 2>},
    {C::Unused29, "", A::Plain, CountUnexpected},
    {C::SetInputChannel, "Inp=", A::Plain, Hex<uint8_t, &D::InputChannelReply, 2>},
    {C::SetIrrSetPoint, "Set=", A::Plain, Float<&D::IrrSetPoint>},
    {C::SetRefSetPoint, "Ref=", A::Plain, Float<&D::RefSetPoint>},
    {C::SetTimeDate, "RTD=", A::Plain, nullptr},
    {C::SetRtc, "RTC=", A::Plain, nullptr},
    {C::SetMode, "Mod=", A::Plain, Hex<uint16_t, &D::Mode, 4>},
    {C::Save, "Save", A::Plain, nullptr},
    {C::AddToDataLog, "DLog", A::Plain, Hex<uint16_t, &D::ReadingNumber, 4>},
    {C::SetContrast, "Con=", A::Plain, ResendOnRefusal},
    {C::SetCld, "CLD=", A::Plain, nullptr},
    {C::TurnOff, "Off", A::Plain, nullptr},
    {C::Sleep, "Sleep", A::Plain, nullptr},
    {C::PerformCalibration, "DoCal", A::Plain, nullptr},
    {C::FiveFreqSetPoints, "Fav?", A::Plain, FiveFreqSetPoints},
    {C::SetFiveFreqSetPoint, "Fav=", A::Plain, ResendOnRefusal},
    {C::WaveLength, "SWL", A::Plain, WaveLength},
    {C::Unused46, "", A::Plain, WaveLength},
    {C::SetOprCalDueDate, "SCD=", A::ErrTested, DateThirdFirst<&D::OPRCalDueDate>},
    {C::OprCalDueDate, "SCD?", A::ErrTested, DateThirdFirst<&D::OPRCalDueDate>},
    {C::SetHeadSerialNumber, "SHS=", A::ErrTested, Hex<uint16_t, &D::HeadSerialNumber, 4>},
    {C::HeadSerialNumber, "SHS?", A::ErrTested, Hex<uint16_t, &D::HeadSerialNumber, 4>},
    {C::SetGainControlState, "KGC=", A::ErrTested, Hex<int32_t, &D::GainControlState, 2>},
    {C::GainControlState, "KGC?", A::ErrTested, Hex<int32_t, &D::GainControlState, 2>},
    {C::SetGainControlLevel, "SGC=", A::ErrTested, Hex<uint8_t, &D::GainControlLevel, 2>},
    {C::GainControlLevel, "SGC?", A::ErrTested, Hex<uint8_t, &D::GainControlLevel, 2>},
    {C::SetWavelengthCalData, "XRnn=", A::ErrTested, Float<&D::CalDataValue>},
    {C::WavelengthCalData, "XRnn?", A::ErrTested, Float<&D::CalDataValue>},
    {C::SetHwGainData, "HGnn=", A::ErrTested, Float<&D::CalDataValue>},
    {C::HwGainData, "HGnn?", A::ErrTested, Float<&D::CalDataValue>},
    {C::SetCalibrationMode, "SCM=", A::ErrTested, Hex<uint8_t, &D::CalibrationMode, 2>},
    {C::CalibrationMode, "SCM?", A::ErrTested, Hex<uint8_t, &D::CalibrationMode, 2>},
    {C::Unused61, "", A::Plain, CountUnexpected},
    {C::OffsetSlope, "Xfr?", A::ErrTested, OffsetSlope},
    {C::SetCalDueDate, "Cal=", A::ErrTested, nullptr},
    {C::SetSerialNumber, "S/N=", A::ErrTested, nullptr},
    {C::SetTmoData, "Xbt=", A::ErrTested, nullptr},
    {C::SetTmsData, "Xmt=", A::ErrTested, nullptr},
    {C::SetTpoData, "Xbr=", A::ErrTested, nullptr},
    {C::SetTpsData, "Xmr=", A::ErrTested, nullptr},
    {C::Password, "Psw=", A::ErrTested, nullptr},
    {C::SetDefaults, "Def", A::ErrTested, nullptr},
    {C::SetPga, "PGA=", A::ErrTested, nullptr},
}};

// A reply is looked up by its code as the row index: a row missing or out of place would hand
// the reply to another command's decoding.
constexpr bool EveryRowAtItsCode()
{
    for (size_t i = 0; i < kRules.size(); ++i) {
        if (kRules[i].code != i) {
            return false;
        }
    }
    return true;
}
static_assert(EveryRowAtItsCode(), "kRules: row i must hold response code i");

}  // namespace

bool DispatchReply(CTavrinComm& comm, uint16_t index, CFTDIDevice& record)
{
    const uint16_t code = record.PendingCode <= kHighestResponseCode ? record.PendingCode : 0;
    const ReplyRule& rule = kRules[code];
    Reply reply{comm, index, record};
    if (rule.acceptance == Acceptance::ErrTested && reply.Contains("Err")) {
        return false;
    }
    if (rule.acceptance != Acceptance::Plain) {
        record.ReplyOk = 1;
    }
    if (rule.decode != nullptr) {
        rule.decode(reply);
    }
    return true;
}

}  // namespace tavrin
