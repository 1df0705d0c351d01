// The response-code table: for each of the 71 codes, how its reply is accepted and which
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

using D = CFTDIDevice;
using A = Acceptance;

// Index = response code. Code 0 and the codes that no command sends count as unexpected.
constexpr std::array<ReplyRule, kHighestResponseCode + 1> kRules = {{
    /*  0 none     */ {A::Plain, CountUnexpected},
    /*  1 "Sta?"   */ {A::Plain, Hex<uint16_t, &D::UnitStatus, 2>},
    /*  2 "Pwr?"   */ {A::Plain, Float<&D::OutputPower>},
    /*  3 "Ref?"   */ {A::Plain, Float<&D::Reference>},
    /*  4 "Irr?"   */ {A::Plain, Float<&D::Irradiance>},
    /*  5 "CLA?"   */ {A::Plain, Float<&D::CLA>},
    /*  6 "Rad?"   */ {A::Plain, [](Reply& r) { r.record.AD = DecodeHex32(r.record); }},
    /*  7 "Tmp?"   */ {A::Plain, Float<&D::Temperature>},
    /*  8 "Inp?"   */
    {A::Plain,
     [](Reply& r) { r.record.InputChannel = static_cast<uint8_t>(DecodeDecimal2(r.record)); }},
    /*  9 "Con?"   */ {A::Plain, Contrast},
    /* 10 "PGA?"   */ {A::ErrTested, Hex<uint8_t, &D::PGA, 2>},
    /* 11 "Set?"   */ {A::Plain, Float<&D::SetPoint>},
    /* 12 "Num?"   */ {A::Acknowledged, Hex<uint16_t, &D::NumStoredReadings, 4>},
    /* 13 "Next"   */ {A::Acknowledged, Hex<uint16_t, &D::NumStoredReadings, 4>},
    /* 14 "Dat?"   */ {A::Plain, StoredReading},
    /* 15 "Rec?"   */ {A::Acknowledged, Hex<uint16_t, &D::ReadingNumber, 4>},
    /* 16 "S/N?"   */ {A::ErrTested, Hex<uint16_t, &D::SN, 4>},
    /* 17 "Cal?"   */ {A::Plain, DateThirdFirst<&D::CalDueDate>},
    /* 18 "RTD?"   */ {A::Plain, DateThirdFirst<&D::TimeDate>},
    /* 19 "RTC?"   */ {A::Plain, ClockInTextOrder},
    /* 20 "Mod?"   */ {A::Plain, Hex<uint16_t, &D::Mode, 4>},
    /* 21 "Who?"   */ {A::Plain, Identity},
    /* 22 "LGC?"   */ {A::Plain, TextAfterLastComma},
    /* 23 "Hex"    */ {A::Plain, NumberFormatRefusal},
    /* 24 "Dec"    */ {A::Plain, NumberFormatRefusal},
    /* 25 "Key?"   */ {A::Plain, Hex<uint8_t, &D::KeysPressed, 2>},
    /* 26 "LGA?"   */ {A::Plain, Float<&D::LGA>},
    /* 27 "R1B"    */ {A::Plain, OneWireBus},
    /* 28 "CLD?"   */ {A::Plain, Hex<uint8_t, &D::CLD, 2>},
    /* 29 none     */ {A::Plain, CountUnexpected},
    /* 30 "Inp="   */ {A::Plain, Hex<uint8_t, &D::InputChannelReply, 2>},
    /* 31 "Set="   */ {A::Plain, Float<&D::IrrSetPoint>},
    /* 32 "Ref="   */ {A::Plain, Float<&D::RefSetPoint>},
    /* 33 "RTD="   */ {A::Plain, nullptr},
    /* 34 "RTC="   */ {A::Plain, nullptr},
    /* 35 "Mod="   */ {A::Plain, Hex<uint16_t, &D::Mode, 4>},
    /* 36 "Save"   */ {A::Plain, nullptr},
    /* 37 "DLog"   */ {A::Plain, Hex<uint16_t, &D::ReadingNumber, 4>},
    /* 38 "Con="   */ {A::Plain, ResendOnRefusal},
    /* 39 "CLD="   */ {A::Plain, nullptr},
    /* 40 "Off"    */ {A::Plain, nullptr},
    /* 41 "Sleep"  */ {A::Plain, nullptr},
    /* 42 "DoCal"  */ {A::Plain, nullptr},
    /* 43 "Fav?"   */ {A::Plain, FiveFreqSetPoints},
    /* 44 "Fav="   */ {A::Plain, ResendOnRefusal},
    /* 45 "SWL"    */ {A::Plain, WaveLength},
    /* 46 none     */ {A::Plain, WaveLength},
    /* 47 "SCD="   */ {A::ErrTested, DateThirdFirst<&D::OPRCalDueDate>},
    /* 48 "SCD?"   */ {A::ErrTested, DateThirdFirst<&D::OPRCalDueDate>},
    /* 49 "SHS="   */ {A::ErrTested, Hex<uint16_t, &D::HeadSerialNumber, 4>},
    /* 50 "SHS?"   */ {A::ErrTested, Hex<uint16_t, &D::HeadSerialNumber, 4>},
    /* 51 "KGC="   */ {A::ErrTested, Hex<int32_t, &D::GainControlState, 2>},
    /* 52 "KGC?"   */ {A::ErrTested, Hex<int32_t, &D::GainControlState, 2>},
    /* 53 "SGC="   */ {A::ErrTested, Hex<uint8_t, &D::GainControlLevel, 2>},
    /* 54 "SGC?"   */ {A::ErrTested, Hex<uint8_t, &D::GainControlLevel, 2>},
    /* 55 "XRnn="  */ {A::ErrTested, Float<&D::CalDataValue>},
    /* 56 "XRnn?"  */ {A::ErrTested, Float<&D::CalDataValue>},
    /* 57 "HGnn="  */ {A::ErrTested, Float<&D::CalDataValue>},
    /* 58 "HGnn?"  */ {A::ErrTested, Float<&D::CalDataValue>},
    /* 59 "SCM="   */ {A::ErrTested, Hex<uint8_t, &D::CalibrationMode, 2>},
    /* 60 "SCM?"   */ {A::ErrTested, Hex<uint8_t, &D::CalibrationMode, 2>},
    /* 61 none     */ {A::Plain, CountUnexpected},
    /* 62 "Xfr?"   */ {A::ErrTested, OffsetSlope},
    /* 63 "Cal="   */ {A::ErrTested, nullptr},
    /* 64 "S/N="   */ {A::ErrTested, nullptr},
    /* 65 "Xbt="   */ {A::ErrTested, nullptr},
    /* 66 "Xmt="   */ {A::ErrTested, nullptr},
    /* 67 "Xbr="   */ {A::ErrTested, nullptr},
    /* 68 "Xmr="   */ {A::ErrTested, nullptr},
    /* 69 "Psw="   */ {A::ErrTested, nullptr},
    /* 70 "Def"    */ {A::ErrTested, nullptr},
    /* 71 "PGA="   */ {A::ErrTested, nullptr},
}};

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
