// Every response code with a representative reply: the field it writes, and no other.
#include <cstring>
#include <functional>

#include "fakes/MeterFixture.h"

namespace tavrin {
namespace {

// Byte range of one record field, counted from the first decoded value.
struct Span {
    // Measured from OutputPower, the same base DecodedBytes copies from, so the offset indexes
    // straight into the vector it returns. OutputPower itself is at offset 0.
    size_t offset;
    size_t size;
};

// Builds a Span from the member's address in probe, less the address of OutputPower. The size is
// that of the whole member, so an array field is covered to its last element. Use it just for
// members from OutputPower up to, but not including, LinkStatus. One placed ahead of OutputPower
// would give a negative difference that wraps in the cast to size_t, and the memcpy in the test
// would then run outside its vectors.
#define FIELD(name)                                                             \
    Span                                                                        \
    {                                                                           \
        static_cast<size_t>(reinterpret_cast<const char*>(&probe.name) -        \
                            reinterpret_cast<const char*>(&probe.OutputPower)), \
            sizeof probe.name                                                   \
    }

// FIELD takes addresses and sizes from this object and never reads its values, so what the fields
// hold is of no importance.
const CFTDIDevice probe;

// One row of the table. The test sets PendingCode to the code, feeds the reply in, and compares
// the record with the remaining members.
struct CodeCase {
    ResponseCode code;
    std::string reply;
    std::vector<Span> writes;  // the decoded fields the reply may change
    // Expected ReplyOk afterwards. The test sets the flag to 0 first, so a 0 here covers a flag
    // left alone as well as one written as 0.
    int32_t replyOk;
    // Null where the reply carries no value to look at. The test asks before calling, because
    // calling an empty std::function throws.
    std::function<void(const CFTDIDevice&)> check;
};

using R = const CFTDIDevice&;

// The rows are in the order the test runs them, all against one record. Codes that share a reply
// prefix have separate rows, since the code decides the target: "Set=x3F800000" must land in
// SetPoint for one code and in IrrSetPoint for another.
std::vector<CodeCase> AllCodes()
{
    // Three four-digit words (1, 2, 3), two eight-digit floats (3F800000 is 1.0, 40000000 is 2.0)
    // and one two-digit byte (42), run together with no separators. The adjacent literals join
    // into one string of 35 characters.
    const std::string reading =
        "Dat=x000100020003"
        "3F800000"
        "40000000"
        "2A";
    // A plain acknowledgement. Most rows that use it have an empty writes list, so no decoded byte
    // may change when it arrives.
    const std::string none = "OK";
    using namespace response;
    // Float replies carry the eight hex digits of an IEEE 754 single. In C2C80000 the sign bit is
    // set, the exponent gives 64 and the fraction 1.5625, hence -100. The values chosen are exact
    // in binary, so the checks can compare with plain equality.
    return {
        {Status, "Sta=x2A", {FIELD(UnitStatus)}, 0, [](R d) { EXPECT_EQ(d.UnitStatus, 42); }},
        {OutputPower,
         "Pwr=x3F800000",
         {FIELD(OutputPower)},
         0,
         [](R d) { EXPECT_EQ(d.OutputPower, 1.0f); }},
        {Reference,
         "Ref=x40000000",
         {FIELD(Reference)},
         0,
         [](R d) { EXPECT_EQ(d.Reference, 2.0f); }},
        {Irradiance,
         "Irr=xC2C80000",
         {FIELD(Irradiance)},
         0,
         [](R d) { EXPECT_EQ(d.Irradiance, -100.0f); }},
        {Cla, "CLA=x3F000000", {FIELD(CLA)}, 0, [](R d) { EXPECT_EQ(d.CLA, 0.5f); }},
        {Ad, "Rad=x0000ABCD", {FIELD(AD)}, 0, [](R d) { EXPECT_EQ(d.AD, 0xABCD); }},
        {Temperature,
         "Tmp=x41C80000",
         {FIELD(Temperature)},
         0,
         [](R d) { EXPECT_EQ(d.Temperature, 25.0f); }},
        {InputChannel,
         "Inp=x03",
         {FIELD(InputChannel)},
         0,
         [](R d) { EXPECT_EQ(d.InputChannel, 3); }},
        {Contrast,
         "Con=x20",
         {FIELD(Contrast), FIELD(ContrastNew)},
         0,
         [](R d) {
             // Hex 20 is 32. This reply also raises a second field, so the row lists two spans;
             // without the second one the byte comparison would fail.
             EXPECT_EQ(d.Contrast, 32);
             EXPECT_EQ(d.ContrastNew, 1);
         }},
        {Pga, "PGA=x02", {FIELD(PGA)}, 1, [](R d) { EXPECT_EQ(d.PGA, 2); }},
        {SetPoint, "Set=x3F800000", {FIELD(SetPoint)}, 0, [](R d) { EXPECT_EQ(d.SetPoint, 1.0f); }},
        {NumStoredReadings,
         "Num=x0010",
         {FIELD(NumStoredReadings)},
         1,
         [](R d) { EXPECT_EQ(d.NumStoredReadings, 16); }},
        {NextStoredReading,
         "Num=x000F",
         {FIELD(NumStoredReadings)},
         1,
         [](R d) { EXPECT_EQ(d.NumStoredReadings, 15); }},
        {StoredReading,
         reading,
         {FIELD(StoredReadingWords), FIELD(StoredReadingValues), FIELD(StoredReadingByte)},
         1,
         [](R d) {
             // Looks at the third word and the second float, not the first ones, so a wrong step
             // between consecutive values would show.
             EXPECT_EQ(d.StoredReadingWords[2], 3);
             EXPECT_EQ(d.StoredReadingValues[1], 2.0f);
             EXPECT_EQ(d.StoredReadingByte, 0x2A);
         }},
        {ReadingNumber,
         "Rec=x0007",
         {FIELD(ReadingNumber)},
         1,
         [](R d) { EXPECT_EQ(d.ReadingNumber, 7); }},
        {SerialNumber, "S/N=x0042", {FIELD(SN)}, 1, [](R d) { EXPECT_EQ(d.SN, 0x42); }},
        {CalDueDate,
         "Cal=12/31/11",
         {FIELD(CalDueDate)},
         0,
         [](R d) {
             // The stored order differs from the text: "12/31/11" is kept as 11, 12, 31, with the
             // last number moved to the front. Copying to a vector of int compares the three
             // elements at once and prints them as numbers on failure.
             EXPECT_EQ(std::vector<int>(d.CalDueDate, d.CalDueDate + 3),
                       (std::vector<int>{11, 12, 31}));
         }},
        {TimeDate,
         "RTD=12/31/10",
         {FIELD(TimeDate)},
         0,
         [](R d) {
             // Rotated like the due date: "12/31/10" is kept as 10, 12, 31.
             EXPECT_EQ(std::vector<int>(d.TimeDate, d.TimeDate + 3),
                       (std::vector<int>{10, 12, 31}));
         }},
        {Rtc,
         "RTC=09:05:00",
         {FIELD(RTC)},
         0,
         [](R d) {
             // Unlike the dates, the time keeps the order of its text, and "09" is read as 9.
             EXPECT_EQ(std::vector<int>(d.RTC, d.RTC + 3), (std::vector<int>{9, 5, 0}));
         }},
        {Mode, "Mod=x0003", {FIELD(Mode)}, 0, [](R d) { EXPECT_EQ(d.Mode, 3); }},
        {Identity,
         "Who=LED Photavo v1.25",
         {FIELD(Identity)},
         0,
         [](R d) { EXPECT_STREQ(d.Identity, "LED Photavo v1.25"); }},
        {Lgc, "LGC=x,A,LG-5", {FIELD(LGCText)}, 0, [](R d) { EXPECT_STREQ(d.LGCText, "LG-5"); }},
        {HexMode, none, {}, 0, nullptr},
        {DecMode, none, {}, 0, nullptr},
        {KeysPressed, "Key=x05", {FIELD(KeysPressed)}, 0, [](R d) { EXPECT_EQ(d.KeysPressed, 5); }},
        {Lga, "LGA=x3F800000", {FIELD(LGA)}, 0, [](R d) { EXPECT_EQ(d.LGA, 1.0f); }},
        {OneWireBus,
         "R1B=x01--02-----------03-04",
         {FIELD(OneWireBus)},
         0,
         [](R d) {
             // The runs of dashes differ in length, yet the four values must land in consecutive
             // elements with no gap.
             EXPECT_EQ(std::vector<int>(d.OneWireBus, d.OneWireBus + 4),
                       (std::vector<int>{1, 2, 3, 4}));
         }},
        {Cld, "CLD=x04", {FIELD(CLD)}, 0, [](R d) { EXPECT_EQ(d.CLD, 4); }},
        {Unused29, none, {}, 0, [](R d) { EXPECT_EQ(d.UnexpectedReplyCount, 1u); }},
        {SetInputChannel,
         "Inp=x02",
         {FIELD(InputChannelReply)},
         0,
         [](R d) { EXPECT_EQ(d.InputChannelReply, 2); }},
        {SetIrrSetPoint,
         "Set=x3F800000",
         {FIELD(IrrSetPoint)},
         0,
         [](R d) { EXPECT_EQ(d.IrrSetPoint, 1.0f); }},
        {SetRefSetPoint,
         "Ref=x3F800000",
         {FIELD(RefSetPoint)},
         0,
         [](R d) { EXPECT_EQ(d.RefSetPoint, 1.0f); }},
        {SetTimeDate, none, {}, 0, nullptr},
        {SetRtc, none, {}, 0, nullptr},
        {SetMode, "Mod=x0005", {FIELD(Mode)}, 0, [](R d) { EXPECT_EQ(d.Mode, 5); }},
        {Save, none, {}, 0, nullptr},
        {AddToDataLog,
         "Rec=x0008",
         {FIELD(ReadingNumber)},
         0,
         [](R d) { EXPECT_EQ(d.ReadingNumber, 8); }},
        {SetContrast, none, {}, 0, nullptr},
        {SetCld, none, {}, 0, nullptr},
        {TurnOff, none, {}, 0, nullptr},
        {Sleep, none, {}, 0, nullptr},
        {PerformCalibration, none, {}, 0, nullptr},
        {FiveFreqSetPoints,
         "Fav=x01C2000001400190029E",
         {FIELD(FiveFreqSetPoints), FIELD(FiveFreqSetPointsNew)},
         0,
         [](R d) {
             // Four hex digits for each entry: 01C2 is 450, 0000 is 0, 0140 is 320, 0190 is 400
             // and 029E is 670. The zero keeps its place, so the later entries do not move up.
             EXPECT_EQ(std::vector<int>(d.FiveFreqSetPoints, d.FiveFreqSetPoints + 5),
                       (std::vector<int>{450, 0, 320, 400, 670}));
             EXPECT_EQ(d.FiveFreqSetPointsNew, 1);
         }},
        {SetFiveFreqSetPoint, none, {}, 0, nullptr},
        {WaveLength,
         "SWL=x016D",
         {FIELD(WaveLength), FIELD(WaveLengthNew)},
         0,
         [](R d) {
             // Hex 016D is 256 + 109 = 365.
             EXPECT_EQ(d.WaveLength, 365);
             EXPECT_EQ(d.WaveLengthNew, 1);
         }},
        {Unused46,
         "SWL=x0190",
         {FIELD(WaveLength), FIELD(WaveLengthNew)},
         0,
         [](R d) { EXPECT_EQ(d.WaveLength, 400); }},
        {SetOprCalDueDate,
         "SCD=12/31/11",
         {FIELD(OPRCalDueDate)},
         1,
         [](R d) {
             // Same rotation as CalDueDate. The query's row below relies on it too: "01/15/12"
             // must leave the 1 at index 1.
             EXPECT_EQ(std::vector<int>(d.OPRCalDueDate, d.OPRCalDueDate + 3),
                       (std::vector<int>{11, 12, 31}));
         }},
        {OprCalDueDate,
         "SCD=01/15/12",
         {FIELD(OPRCalDueDate)},
         1,
         [](R d) { EXPECT_EQ(d.OPRCalDueDate[1], 1); }},
        {SetHeadSerialNumber,
         "SHS=x04D2",
         {FIELD(HeadSerialNumber)},
         1,
         [](R d) { EXPECT_EQ(d.HeadSerialNumber, 1234); }},
        {HeadSerialNumber,
         "SHS=xFFFF",
         {FIELD(HeadSerialNumber)},
         1,
         [](R d) { EXPECT_EQ(d.HeadSerialNumber, 65535); }},
        {SetGainControlState,
         "KGC=x00",
         {FIELD(GainControlState)},
         1,
         [](R d) { EXPECT_EQ(d.GainControlState, 0); }},
        {GainControlState,
         "KGC=x02",
         {FIELD(GainControlState)},
         1,
         [](R d) { EXPECT_EQ(d.GainControlState, 2); }},
        {SetGainControlLevel,
         "SGC=x05",
         {FIELD(GainControlLevel)},
         1,
         [](R d) { EXPECT_EQ(d.GainControlLevel, 5); }},
        {GainControlLevel,
         "SGC=x06",
         {FIELD(GainControlLevel)},
         1,
         [](R d) { EXPECT_EQ(d.GainControlLevel, 6); }},
        {SetWavelengthCalData,
         "XR40=x3F800000",
         {FIELD(CalDataValue)},
         1,
         [](R d) { EXPECT_EQ(d.CalDataValue, 1.0f); }},
        {WavelengthCalData,
         "XR36=x40000000",
         {FIELD(CalDataValue)},
         1,
         [](R d) { EXPECT_EQ(d.CalDataValue, 2.0f); }},
        {SetHwGainData,
         "HG12=xC0200000",
         {FIELD(CalDataValue)},
         1,
         [](R d) { EXPECT_EQ(d.CalDataValue, -2.5f); }},
        {HwGainData,
         "HG12=x3F000000",
         {FIELD(CalDataValue)},
         1,
         [](R d) { EXPECT_EQ(d.CalDataValue, 0.5f); }},
        {SetCalibrationMode,
         "SCM=x02",
         {FIELD(CalibrationMode)},
         1,
         [](R d) { EXPECT_EQ(d.CalibrationMode, 2); }},
        {CalibrationMode,
         "SCM=x03",
         {FIELD(CalibrationMode)},
         1,
         [](R d) { EXPECT_EQ(d.CalibrationMode, 3); }},
        {Unused61, none, {}, 0, [](R d) { EXPECT_EQ(d.UnexpectedReplyCount, 1u); }},
        {OffsetSlope,
         "Xfr=x3F800000, 40000000",
         {FIELD(OffsetSlope)},
         1,
         [](R d) {
             // The second number of this reply has a space before it and no x, and must still
             // decode to 2.0.
             EXPECT_EQ(d.OffsetSlope[0], 1.0f);
             EXPECT_EQ(d.OffsetSlope[1], 2.0f);
             // The span covers the whole array, so the byte comparison would let this element
             // change. This check is what pins it to zero after a reply with two numbers.
             EXPECT_EQ(d.OffsetSlope[2], 0.0f);
         }},
        {SetCalDueDate, none, {}, 1, nullptr},
        {SetSerialNumber, none, {}, 1, nullptr},
        {SetTmoData, none, {}, 1, nullptr},
        {SetTmsData, none, {}, 1, nullptr},
        {SetTpoData, none, {}, 1, nullptr},
        {SetTpsData, none, {}, 1, nullptr},
        {Password, none, {}, 1, nullptr},
        {SetDefaults, none, {}, 1, nullptr},
        {SetPga, none, {}, 1, nullptr},
    };
}

// The decoded-value section of the record, from OutputPower up to LinkStatus.
std::vector<uint8_t> DecodedBytes(const CFTDIDevice& d)
{
    // Copies the half-open range from OutputPower up to LinkStatus, padding included, and so
    // depends on the order in which the record declares its members. LinkStatus is left out, which
    // is why the first test checks it separately.
    const auto* begin = reinterpret_cast<const uint8_t*>(&d.OutputPower);
    const auto* end = reinterpret_cast<const uint8_t*>(&d.LinkStatus);
    return {begin, end};
}

// The padding between those fields is never written, so comparing the bytes would read
// uninitialised memory (valgrind says so); zeroing the section first defines it. Which values
// the fields start from does not matter to the comparisons.
void DefineDecodedBytes(CFTDIDevice& d)
{
    auto* begin = reinterpret_cast<uint8_t*>(&d.OutputPower);
    const auto* end = reinterpret_cast<const uint8_t*>(&d.LinkStatus);
    // Writes over the fields as raw bytes, which is valid for plain data only. A member such as
    // std::string declared in this range would be corrupted.
    std::memset(begin, 0, static_cast<size_t>(end - begin));
}

class ReplyTableTest : public testing::OneMeter {
protected:
    void SetUp() override
    {
        // The override replaces the base version, so it has to be called by hand. It goes first
        // because the zeroing would otherwise be applied before the base set-up had finished with
        // the record.
        OneMeter::SetUp();
        DefineDecodedBytes(Meter());
    }
};

// Feeds each row's reply to the same meter record. Values from earlier rows stay in place, so a
// snapshot is taken before each reply and the comparison is always against that, not against a
// fresh record.
TEST_F(ReplyTableTest, EveryCodeWritesItsFieldsAndNoOthers)
{
    const std::vector<CodeCase> cases = AllCodes();
    // Catches a row that was dropped by mistake. Adding a row means raising this number; it does
    // not notice a code listed twice.
    ASSERT_EQ(cases.size(), 71u);
    for (const CodeCase& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + ": " + c.reply);
        CFTDIDevice& meter = Meter();
        // The rows for unused codes expect a count of exactly 1, so what earlier rows left has to
        // go.
        meter.UnexpectedReplyCount = 0;
        // The PGA row leaves 1 here and the set point row after it expects 0, so the flag cannot
        // be carried over.
        meter.ReplyOk = 0;
        // Selects how the next reply is decoded and which field it goes to.
        meter.PendingCode = c.code;
        const std::vector<uint8_t> before = DecodedBytes(meter);

        MeterSends(c.reply);
        // Set by hand because ReceiveReply is called directly. The figure exceeds the longest
        // reply text in the table, the 35 characters of the stored reading.
        meter.RxBytesWaiting = 64;
        ASSERT_EQ(comm.ReceiveReply(0), 1);

        // The reply ends the wait.
        EXPECT_EQ(meter.PendingCode, response::None);
        EXPECT_EQ(meter.ReplyOk, c.replyOk);
        if (c.check) {
            c.check(meter);
        }
        // The expected bytes are the old snapshot with the permitted spans copied over from the
        // new one. Any difference left must lie outside those spans. This allows the listed fields
        // to change but does not require it; that they hold the right value is left to the row's
        // check.
        std::vector<uint8_t> after = DecodedBytes(meter);
        std::vector<uint8_t> expected = before;
        for (const Span& span : c.writes) {
            std::memcpy(expected.data() + span.offset, after.data() + span.offset, span.size);
        }
        EXPECT_EQ(after, expected) << "a field outside the code's own changed";
        // Lies just past the compared range, so it needs its own check.
        EXPECT_EQ(meter.LinkStatus, 0);
    }
}

// Codes whose replies are tested for "Err" must leave both ReplyOk and the decoded fields as they
// were.
TEST_F(ReplyTableTest, ErrTestedCodesStoreNothingOnAnErrReply)
{
    // These are the codes with replyOk 1 in the table above, except NumStoredReadings,
    // NextStoredReading, StoredReading and ReadingNumber.
    for (ResponseCode code : {response::Pga,
                              response::SerialNumber,
                              response::SetOprCalDueDate,
                              response::OprCalDueDate,
                              response::SetHeadSerialNumber,
                              response::HeadSerialNumber,
                              response::SetGainControlState,
                              response::GainControlState,
                              response::SetGainControlLevel,
                              response::GainControlLevel,
                              response::SetWavelengthCalData,
                              response::WavelengthCalData,
                              response::SetHwGainData,
                              response::HwGainData,
                              response::SetCalibrationMode,
                              response::CalibrationMode,
                              response::OffsetSlope,
                              response::SetCalDueDate,
                              response::SetSerialNumber,
                              response::SetTmoData,
                              response::SetTmsData,
                              response::SetTpoData,
                              response::SetTpsData,
                              response::Password,
                              response::SetDefaults,
                              response::SetPga}) {
        SCOPED_TRACE(code);
        Meter().PendingCode = code;
        Meter().ReplyOk = 0;
        const std::vector<uint8_t> before = DecodedBytes(Meter());
        // A value that looks decodable comes before the "Err", so code that stored first and
        // tested afterwards would be caught.
        MeterSends("=x01 Err");
        Meter().RxBytesWaiting = 64;
        // The result is 1 for a refusal too: it tells that a reply was taken in, while ReplyOk
        // tells whether the meter accepted.
        ASSERT_EQ(comm.ReceiveReply(0), 1);
        EXPECT_EQ(Meter().ReplyOk, 0);
        // No spans are exempt here, unlike in the table test.
        EXPECT_EQ(DecodedBytes(Meter()), before);
    }
}

}  // namespace
}  // namespace tavrin
