// The response-code table: for each code, how its reply is accepted and which
// record fields it fills. The meter's replies carry no command name the library could trust,
// so a reply is always read by the code of the one command that awaits it.
#include "replies/ReplyTable.h"

#include <array>
#include <cstring>
#include <string_view>

#include "link/Text.h"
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
    ResponseCode code;  // its command: CommandStem(code), link/ResponseCode.h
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
        CopyText(r.record.LGCText, text.substr(start));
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
    {C::None, A::Plain, CountUnexpected},
    {C::Status, A::Plain, Hex<uint16_t, &D::UnitStatus, 2>},
    {C::OutputPower, A::Plain, Float<&D::OutputPower>},
    {C::Reference, A::Plain, Float<&D::Reference>},
    {C::Irradiance, A::Plain, Float<&D::Irradiance>},
    {C::Cla, A::Plain, Float<&D::CLA>},
    {C::Ad, A::Plain, [](Reply& r) { r.record.AD = DecodeHex32(r.record); }},
    {C::Temperature, A::Plain, Float<&D::Temperature>},
    {C::InputChannel, A::Plain,
     [](Reply& r) { r.record.InputChannel = static_cast<uint8_t>(DecodeDecimal2(r.record)); }},
    {C::Contrast, A::Plain, Contrast},
    {C::Pga, A::ErrTested, Hex<uint8_t, &D::PGA, 2>},
    {C::SetPoint, A::Plain, Float<&D::SetPoint>},
    {C::NumStoredReadings, A::Acknowledged, Hex<uint16_t, &D::NumStoredReadings, 4>},
    {C::NextStoredReading, A::Acknowledged, Hex<uint16_t, &D::NumStoredReadings, 4>},
    {C::StoredReading, A::Plain, StoredReading},
    {C::ReadingNumber, A::Acknowledged, Hex<uint16_t, &D::ReadingNumber, 4>},
    {C::SerialNumber, A::ErrTested, Hex<uint16_t, &D::SN, 4>},
    {C::CalDueDate, A::Plain, DateThirdFirst<&D::CalDueDate>},
    {C::TimeDate, A::Plain, DateThirdFirst<&D::TimeDate>},
    {C::Rtc, A::Plain, ClockInTextOrder},
    {C::Mode, A::Plain, Hex<uint16_t, &D::Mode, 4>},
    {C::Identity, A::Plain, Identity},
    {C::Lgc, A::Plain, TextAfterLastComma},
    {C::HexMode, A::Plain, NumberFormatRefusal},
    {C::DecMode, A::Plain, NumberFormatRefusal},
    {C::KeysPressed, A::Plain, Hex<uint8_t, &D::KeysPressed, 2>},
    {C::Lga, A::Plain, Float<&D::LGA>},
    {C::OneWireBus, A::Plain, OneWireBus},
    {C::Cld, A::Plain, Hex<uint8_t, &D::CLD, 2>},
    {C::Unused29, A::Plain, CountUnexpected},
    {C::SetInputChannel, A::Plain, Hex<uint8_t, &D::InputChannelReply, 2>},
    {C::SetIrrSetPoint, A::Plain, Float<&D::IrrSetPoint>},
    {C::SetRefSetPoint, A::Plain, Float<&D::RefSetPoint>},
    {C::SetTimeDate, A::Plain, nullptr},
    {C::SetRtc, A::Plain, nullptr},
    {C::SetMode, A::Plain, Hex<uint16_t, &D::Mode, 4>},
    {C::Save, A::Plain, nullptr},
    {C::AddToDataLog, A::Plain, Hex<uint16_t, &D::ReadingNumber, 4>},
    {C::SetContrast, A::Plain, ResendOnRefusal},
    {C::SetCld, A::Plain, nullptr},
    {C::TurnOff, A::Plain, nullptr},
    {C::Sleep, A::Plain, nullptr},
    {C::PerformCalibration, A::Plain, nullptr},
    {C::FiveFreqSetPoints, A::Plain, FiveFreqSetPoints},
    {C::SetFiveFreqSetPoint, A::Plain, ResendOnRefusal},
    {C::WaveLength, A::Plain, WaveLength},
    {C::Unused46, A::Plain, WaveLength},
    {C::SetOprCalDueDate, A::ErrTested, DateThirdFirst<&D::OPRCalDueDate>},
    {C::OprCalDueDate, A::ErrTested, DateThirdFirst<&D::OPRCalDueDate>},
    {C::SetHeadSerialNumber, A::ErrTested, Hex<uint16_t, &D::HeadSerialNumber, 4>},
    {C::HeadSerialNumber, A::ErrTested, Hex<uint16_t, &D::HeadSerialNumber, 4>},
    {C::SetGainControlState, A::ErrTested, Hex<int32_t, &D::GainControlState, 2>},
    {C::GainControlState, A::ErrTested, Hex<int32_t, &D::GainControlState, 2>},
    {C::SetGainControlLevel, A::ErrTested, Hex<uint8_t, &D::GainControlLevel, 2>},
    {C::GainControlLevel, A::ErrTested, Hex<uint8_t, &D::GainControlLevel, 2>},
    {C::SetWavelengthCalData, A::ErrTested, Float<&D::CalDataValue>},
    {C::WavelengthCalData, A::ErrTested, Float<&D::CalDataValue>},
    {C::SetHwGainData, A::ErrTested, Float<&D::CalDataValue>},
    {C::HwGainData, A::ErrTested, Float<&D::CalDataValue>},
    {C::SetCalibrationMode, A::ErrTested, Hex<uint8_t, &D::CalibrationMode, 2>},
    {C::CalibrationMode, A::ErrTested, Hex<uint8_t, &D::CalibrationMode, 2>},
    {C::Unused61, A::Plain, CountUnexpected},
    {C::OffsetSlope, A::ErrTested, OffsetSlope},
    {C::SetCalDueDate, A::ErrTested, nullptr},
    {C::SetSerialNumber, A::ErrTested, nullptr},
    {C::SetTmoData, A::ErrTested, nullptr},
    {C::SetTmsData, A::ErrTested, nullptr},
    {C::SetTpoData, A::ErrTested, nullptr},
    {C::SetTpsData, A::ErrTested, nullptr},
    {C::Password, A::ErrTested, nullptr},
    {C::SetDefaults, A::ErrTested, nullptr},
    {C::SetPga, A::ErrTested, nullptr},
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
