// Every response code with a representative reply: the field it writes, and no other.
#include <cstring>
#include <functional>

#include "fakes/MeterFixture.h"

namespace tavrin {
namespace {

// Byte range of one record field, counted from the first decoded value.
struct Span {
    size_t offset;
    size_t size;
};

#define FIELD(name)                                                             \
    Span                                                                        \
    {                                                                           \
        static_cast<size_t>(reinterpret_cast<const char*>(&probe.name) -        \
                            reinterpret_cast<const char*>(&probe.OutputPower)), \
            sizeof probe.name                                                   \
    }

const CFTDIDevice probe;

struct CodeCase {
    uint16_t code;
    std::string reply;
    std::vector<Span> writes;  // the decoded fields the reply may change
    int32_t replyOk;
    std::function<void(const CFTDIDevice&)> check;
};

using R = const CFTDIDevice&;

std::vector<CodeCase> AllCodes()
{
    const std::string reading =
        "Dat=x000100020003"
        "3F800000"
        "40000000"
        "2A";
    const std::string none = "OK";
    return {
        {1, "Sta=x2A", {FIELD(UnitStatus)}, 0, [](R d) { EXPECT_EQ(d.UnitStatus, 42); }},
        {2, "Pwr=x3F800000", {FIELD(OutputPower)}, 0, [](R d) { EXPECT_EQ(d.OutputPower, 1.0f); }},
        {3, "Ref=x40000000", {FIELD(Reference)}, 0, [](R d) { EXPECT_EQ(d.Reference, 2.0f); }},
        {4, "Irr=xC2C80000", {FIELD(Irradiance)}, 0, [](R d) { EXPECT_EQ(d.Irradiance, -100.0f); }},
        {5, "CLA=x3F000000", {FIELD(CLA)}, 0, [](R d) { EXPECT_EQ(d.CLA, 0.5f); }},
        {6, "Rad=x0000ABCD", {FIELD(AD)}, 0, [](R d) { EXPECT_EQ(d.AD, 0xABCD); }},
        {7, "Tmp=x41C80000", {FIELD(Temperature)}, 0, [](R d) { EXPECT_EQ(d.Temperature, 25.0f); }},
        {8, "Inp=x03", {FIELD(InputChannel)}, 0, [](R d) { EXPECT_EQ(d.InputChannel, 3); }},
        {9,
         "Con=x20",
         {FIELD(Contrast), FIELD(ContrastNew)},
         0,
         [](R d) {
             EXPECT_EQ(d.Contrast, 32);
             EXPECT_EQ(d.ContrastNew, 1);
         }},
        {10, "PGA=x02", {FIELD(PGA)}, 1, [](R d) { EXPECT_EQ(d.PGA, 2); }},
        {11, "Set=x3F800000", {FIELD(SetPoint)}, 0, [](R d) { EXPECT_EQ(d.SetPoint, 1.0f); }},
        {12,
         "Num=x0010",
         {FIELD(NumStoredReadings)},
         1,
         [](R d) { EXPECT_EQ(d.NumStoredReadings, 16); }},
        {13,
         "Num=x000F",
         {FIELD(NumStoredReadings)},
         1,
         [](R d) { EXPECT_EQ(d.NumStoredReadings, 15); }},
        {14,
         reading,
         {FIELD(StoredReadingWords), FIELD(StoredReadingValues), FIELD(StoredReadingByte)},
         1,
         [](R d) {
             EXPECT_EQ(d.StoredReadingWords[2], 3);
             EXPECT_EQ(d.StoredReadingValues[1], 2.0f);
             EXPECT_EQ(d.StoredReadingByte, 0x2A);
         }},
        {15, "Rec=x0007", {FIELD(ReadingNumber)}, 1, [](R d) { EXPECT_EQ(d.ReadingNumber, 7); }},
        {16, "S/N=x0042", {FIELD(SN)}, 1, [](R d) { EXPECT_EQ(d.SN, 0x42); }},
        {17,
         "Cal=12/31/11",
         {FIELD(CalDueDate)},
         0,
         [](R d) {
             EXPECT_EQ(std::vector<int>(d.CalDueDate, d.CalDueDate + 3),
                       (std::vector<int>{11, 12, 31}));
         }},
        {18,
         "RTD=12/31/10",
         {FIELD(TimeDate)},
         0,
         [](R d) {
             EXPECT_EQ(std::vector<int>(d.TimeDate, d.TimeDate + 3),
                       (std::vector<int>{10, 12, 31}));
         }},
        {19,
         "RTC=09:05:00",
         {FIELD(RTC)},
         0,
         [](R d) {
             EXPECT_EQ(std::vector<int>(d.RTC, d.RTC + 3), (std::vector<int>{9, 5, 0}));
         }},
        {20, "Mod=x0003", {FIELD(Mode)}, 0, [](R d) { EXPECT_EQ(d.Mode, 3); }},
        {21,
         "Who=LED Photavo v1.25",
         {FIELD(Identity)},
         0,
         [](R d) { EXPECT_STREQ(d.Identity, "LED Photavo v1.25"); }},
        {22, "LGC=x,A,LG-5", {FIELD(LGCText)}, 0, [](R d) { EXPECT_STREQ(d.LGCText, "LG-5"); }},
        {23, none, {}, 0, nullptr},
        {24, none, {}, 0, nullptr},
        {25, "Key=x05", {FIELD(KeysPressed)}, 0, [](R d) { EXPECT_EQ(d.KeysPressed, 5); }},
        {26, "LGA=x3F800000", {FIELD(LGA)}, 0, [](R d) { EXPECT_EQ(d.LGA, 1.0f); }},
        {27,
         "R1B=x01--02-----------03-04",
         {FIELD(OneWireBus)},
         0,
         [](R d) {
             EXPECT_EQ(std::vector<int>(d.OneWireBus, d.OneWireBus + 4),
                       (std::vector<int>{1, 2, 3, 4}));
         }},
        {28, "CLD=x04", {FIELD(CLD)}, 0, [](R d) { EXPECT_EQ(d.CLD, 4); }},
        {29, none, {}, 0, [](R d) { EXPECT_EQ(d.UnexpectedReplyCount, 1u); }},
        {30,
         "Inp=x02",
         {FIELD(InputChannelReply)},
         0,
         [](R d) { EXPECT_EQ(d.InputChannelReply, 2); }},
        {31, "Set=x3F800000", {FIELD(IrrSetPoint)}, 0, [](R d) { EXPECT_EQ(d.IrrSetPoint, 1.0f); }},
        {32, "Ref=x3F800000", {FIELD(RefSetPoint)}, 0, [](R d) { EXPECT_EQ(d.RefSetPoint, 1.0f); }},
        {33, none, {}, 0, nullptr},
        {34, none, {}, 0, nullptr},
        {35, "Mod=x0005", {FIELD(Mode)}, 0, [](R d) { EXPECT_EQ(d.Mode, 5); }},
        {36, none, {}, 0, nullptr},
        {37, "Rec=x0008", {FIELD(ReadingNumber)}, 0, [](R d) { EXPECT_EQ(d.ReadingNumber, 8); }},
        {38, none, {}, 0, nullptr},
        {39, none, {}, 0, nullptr},
        {40, none, {}, 0, nullptr},
        {41, none, {}, 0, nullptr},
        {42, none, {}, 0, nullptr},
        {43,
         "Fav=x01C2000001400190029E",
         {FIELD(FiveFreqSetPoints), FIELD(FiveFreqSetPointsNew)},
         0,
         [](R d) {
             EXPECT_EQ(std::vector<int>(d.FiveFreqSetPoints, d.FiveFreqSetPoints + 5),
                       (std::vector<int>{450, 0, 320, 400, 670}));
             EXPECT_EQ(d.FiveFreqSetPointsNew, 1);
         }},
        {44, none, {}, 0, nullptr},
        {45,
         "SWL=x016D",
         {FIELD(WaveLength), FIELD(WaveLengthNew)},
         0,
         [](R d) {
             EXPECT_EQ(d.WaveLength, 365);
             EXPECT_EQ(d.WaveLengthNew, 1);
         }},
        {46,
         "SWL=x0190",
         {FIELD(WaveLength), FIELD(WaveLengthNew)},
         0,
         [](R d) { EXPECT_EQ(d.WaveLength, 400); }},
        {47,
         "SCD=12/31/11",
         {FIELD(OPRCalDueDate)},
         1,
         [](R d) {
             EXPECT_EQ(std::vector<int>(d.OPRCalDueDate, d.OPRCalDueDate + 3),
                       (std::vector<int>{11, 12, 31}));
         }},
        {48,
         "SCD=01/15/12",
         {FIELD(OPRCalDueDate)},
         1,
         [](R d) { EXPECT_EQ(d.OPRCalDueDate[1], 1); }},
        {49,
         "SHS=x04D2",
         {FIELD(HeadSerialNumber)},
         1,
         [](R d) { EXPECT_EQ(d.HeadSerialNumber, 1234); }},
        {50,
         "SHS=xFFFF",
         {FIELD(HeadSerialNumber)},
         1,
         [](R d) { EXPECT_EQ(d.HeadSerialNumber, 65535); }},
        {51,
         "KGC=x00",
         {FIELD(GainControlState)},
         1,
         [](R d) { EXPECT_EQ(d.GainControlState, 0); }},
        {52,
         "KGC=x02",
         {FIELD(GainControlState)},
         1,
         [](R d) { EXPECT_EQ(d.GainControlState, 2); }},
        {53,
         "SGC=x05",
         {FIELD(GainControlLevel)},
         1,
         [](R d) { EXPECT_EQ(d.GainControlLevel, 5); }},
        {54,
         "SGC=x06",
         {FIELD(GainControlLevel)},
         1,
         [](R d) { EXPECT_EQ(d.GainControlLevel, 6); }},
        {55,
         "XR40=x3F800000",
         {FIELD(CalDataValue)},
         1,
         [](R d) { EXPECT_EQ(d.CalDataValue, 1.0f); }},
        {56,
         "XR36=x40000000",
         {FIELD(CalDataValue)},
         1,
         [](R d) { EXPECT_EQ(d.CalDataValue, 2.0f); }},
        {57,
         "HG12=xC0200000",
         {FIELD(CalDataValue)},
         1,
         [](R d) { EXPECT_EQ(d.CalDataValue, -2.5f); }},
        {58,
         "HG12=x3F000000",
         {FIELD(CalDataValue)},
         1,
         [](R d) { EXPECT_EQ(d.CalDataValue, 0.5f); }},
        {59, "SCM=x02", {FIELD(CalibrationMode)}, 1, [](R d) { EXPECT_EQ(d.CalibrationMode, 2); }},
        {60, "SCM=x03", {FIELD(CalibrationMode)}, 1, [](R d) { EXPECT_EQ(d.CalibrationMode, 3); }},
        {61, none, {}, 0, [](R d) { EXPECT_EQ(d.UnexpectedReplyCount, 1u); }},
        {62,
         "Xfr=x3F800000, 40000000",
         {FIELD(OffsetSlope)},
         1,
         [](R d) {
             EXPECT_EQ(d.OffsetSlope[0], 1.0f);
             EXPECT_EQ(d.OffsetSlope[1], 2.0f);
             EXPECT_EQ(d.OffsetSlope[2], 0.0f);
         }},
        {63, none, {}, 1, nullptr},
        {64, none, {}, 1, nullptr},
        {65, none, {}, 1, nullptr},
        {66, none, {}, 1, nullptr},
        {67, none, {}, 1, nullptr},
        {68, none, {}, 1, nullptr},
        {69, none, {}, 1, nullptr},
        {70, none, {}, 1, nullptr},
        {71, none, {}, 1, nullptr},
    };
}

// The decoded-value section of the record, from OutputPower up to LinkStatus.
std::vector<uint8_t> DecodedBytes(const CFTDIDevice& d)
{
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
    std::memset(begin, 0, static_cast<size_t>(end - begin));
}

class ReplyTableTest : public testing::OneMeter {
protected:
    void SetUp() override
    {
        OneMeter::SetUp();
        DefineDecodedBytes(Meter());
    }
};

TEST_F(ReplyTableTest, EveryCodeWritesItsFieldsAndNoOthers)
{
    const std::vector<CodeCase> cases = AllCodes();
    ASSERT_EQ(cases.size(), 71u);
    for (const CodeCase& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + ": " + c.reply);
        CFTDIDevice& meter = Meter();
        meter.UnexpectedReplyCount = 0;
        meter.ReplyOk = 0;
        meter.PendingCode = c.code;
        const std::vector<uint8_t> before = DecodedBytes(meter);

        MeterSends(c.reply);
        meter.RxBytesWaiting = 64;
        ASSERT_EQ(comm.ReceiveReply(0), 1);

        EXPECT_EQ(meter.PendingCode, 0);
        EXPECT_EQ(meter.ReplyOk, c.replyOk);
        if (c.check) {
            c.check(meter);
        }
        std::vector<uint8_t> after = DecodedBytes(meter);
        std::vector<uint8_t> expected = before;
        for (const Span& span : c.writes) {
            std::memcpy(expected.data() + span.offset, after.data() + span.offset, span.size);
        }
        EXPECT_EQ(after, expected) << "a field outside the code's own changed";
        EXPECT_EQ(meter.LinkStatus, 0);
    }
}

TEST_F(ReplyTableTest, ErrTestedCodesStoreNothingOnAnErrReply)
{
    for (uint16_t code : {10, 16, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57,
                          58, 59, 60, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71}) {
        SCOPED_TRACE(code);
        Meter().PendingCode = code;
        Meter().ReplyOk = 0;
        const std::vector<uint8_t> before = DecodedBytes(Meter());
        MeterSends("=x01 Err");
        Meter().RxBytesWaiting = 64;
        ASSERT_EQ(comm.ReceiveReply(0), 1);
        EXPECT_EQ(Meter().ReplyOk, 0);
        EXPECT_EQ(DecodedBytes(Meter()), before);
    }
}

}  // namespace
}  // namespace tavrin
