// The calibration and service exports over the scripted driver: what each one sends, with
// which response code, and how each shape of exchange behaves when the meter is inactive,
// busy, silent or refusing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fakes/MeterFixture.h"
#include "link/Text.h"
#include "service/ServiceExports.h"
#include "unit/ExportHarness.h"

namespace tavrin::service {
namespace {

using testing::FakeAdapter;
using testing::FakeFtDriver;
using testing::FrameOf;
using testing::Outputs;
using testing::Path;
using testing::ReplyLine;

// Notes which response code was awaited at the moment each frame went out, which is what the
// reply will be decoded by.
class CodeWatchingDriver : public FakeFtDriver {
public:
    // Logs the awaited code before passing the write on to the fake, so the entry shows what the
    // record held when the frame left. An export that set its code only after writing would be
    // caught.
    FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, DWORD count,
                       DWORD* bytesWritten) override
    {
        // The pointer stays null until the fixture sets it, and slot 0 may have no record yet.
        // Either case is logged as 0.
        const CFTDIDevice* record = comm != nullptr ? comm->Record(0) : nullptr;
        awaitedAtWrite.push_back(record != nullptr ? record->PendingCode : 0);
        return FakeFtDriver::FT_Write(handle, buffer, count, bytesWritten);
    }

    // Not owned. It is filled in after construction because CTavrinComm needs the driver for its
    // own constructor, so neither object can be given the other at the start.
    const CTavrinComm* comm = nullptr;
    // One entry for each FT_Write, in order. SetUp does not clear it, so a test that compares it
    // with a single code also requires that the scan wrote nothing.
    std::vector<uint16_t> awaitedAtWrite;
};

// One export call with fixed arguments and what it must put on the line. The same row serves the
// normal case and the inactive, silent, refusing and busy ones, and each test reads the members it
// needs.
struct ServiceCase {
    const char* label;
    // A plain function pointer, which the table's lambdas convert to because they capture nothing.
    // The meter, the slot and the place for results are therefore all passed in.
    int32_t (*call)(CTavrinComm& comm, uint32_t index, Outputs& out);
    const char* text;   // the command text; its frame adds the check digits and a CR
    ResponseCode code;  // response code awaited for the reply
    // Decides when the frame is expected: Written during the call itself, Queued at the next
    // UpdateData, None not at all.
    Path path;
    int32_t result;  // on an active meter that acknowledges (queued: once queued)
};

// Several rows pin how arguments are narrowed. Head serial number 65541 is 65536 + 5 and goes out
// as x0005, and gain control state 257 is 256 + 1 and goes out as x01. SetSerialNumber writes
// decimal digits, so 65536 + 42 becomes 0042, whereas SetHeadSerialNumber writes hex, so 1234
// becomes x04D2.
const ServiceCase kServiceCases[] = {
    {"SetWaveLength_365",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetWaveLength(c, i, 365); }, "SWL=x016D",
     response::WaveLength, Path::Queued, 1},
    // The result is the flag of a fresh wavelength reply, and none has come.
    {"GetWaveLength",
     [](CTavrinComm& c, uint32_t i, Outputs& o) { return GetWaveLength(c, i, &o.words[0]); },
     "SWL?", response::WaveLength, Path::Queued, 0},
    {"SetWavelengthCalData_405",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetWavelengthCalData(c, i, 405, 1.0f); },
     "XR40=x3F800000", response::SetWavelengthCalData, Path::Written, 1},
    {"GetWavelengthCalData_365",
     [](CTavrinComm& c, uint32_t i, Outputs& o) {
         // The frame names the wavelength in tens: 365 becomes 36.
         return GetWavelengthCalData(c, i, 365, &o.floats[0]);
     },
     "XR36?", response::WavelengthCalData, Path::Written, 1},
    {"GetWavelengthCalData_369",
     [](CTavrinComm& c, uint32_t i, Outputs& o) {
         // The last digit is cut off, not rounded, so 369 asks for the same entry as 365.
         return GetWavelengthCalData(c, i, 369, &o.floats[0]);
     },
     "XR36?", response::WavelengthCalData, Path::Written, 1},
    {"SetHWGainData_1_2",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetHWGainData(c, i, 1, 2, -2.5f); },
     "HG12=xC0200000", response::SetHwGainData, Path::Written, 1},
    {"GetHWGainData_1_2",
     [](CTavrinComm& c, uint32_t i, Outputs& o) { return GetHWGainData(c, i, 1, 2, &o.floats[0]); },
     "HG12?", response::HwGainData, Path::Written, 1},
    {"SetHeadSerialNumber_1234",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetHeadSerialNumber(c, i, 1234); },
     "SHS=x04D2", response::SetHeadSerialNumber, Path::Written, 1},
    {"SetHeadSerialNumber_65535",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetHeadSerialNumber(c, i, 65535); },
     "SHS=xFFFF", response::SetHeadSerialNumber, Path::Written, 1},
    {"SetHeadSerialNumber_65541",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetHeadSerialNumber(c, i, 65541); },
     "SHS=x0005", response::SetHeadSerialNumber, Path::Written, 1},
    {"GetHeadSerialNumber",
     [](CTavrinComm& c, uint32_t i, Outputs& o) { return GetHeadSerialNumber(c, i, &o.words[0]); },
     "SHS?", response::HeadSerialNumber, Path::Written, 1},
    {"SetSerialNumber_42",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetSerialNumber(c, i, 42); }, "S/N=0042",
     response::SetSerialNumber, Path::Written, 1},
    {"SetSerialNumber_65536_plus_42",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetSerialNumber(c, i, 65536 + 42); },
     "S/N=0042", response::SetSerialNumber, Path::Written, 1},
    {"SetCalDueDate_1_15_12",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetCalDueDate(c, i, 1, 15, 12); },
     "Cal=01/15/12", response::SetCalDueDate, Path::Written, 1},
    {"SetOPRCalDueDate_12_31_11",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetOPRCalDueDate(c, i, 12, 31, 11); },
     "SCD=12/31/11", response::SetOprCalDueDate, Path::Written, 1},
    {"RequestOPRCalDueDate",
     [](CTavrinComm& c, uint32_t i, Outputs& o) {
         // Returns 1 as soon as the request is queued. The three bytes come from the record as it
         // stands, not from the reply to this request.
         return RequestOPRCalDueDate(c, i, &o.bytes[0], &o.bytes[1], &o.bytes[2]);
     },
     "SCD?", response::OprCalDueDate, Path::Queued, 1},
    {"SetGainControlState_1",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetGainControlState(c, i, 1); }, "KGC=x01",
     response::SetGainControlState, Path::Written, 1},
    {"SetGainControlState_257",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetGainControlState(c, i, 257); }, "KGC=x01",
     response::SetGainControlState, Path::Written, 1},
    {"GetGainControlState",
     [](CTavrinComm& c, uint32_t i, Outputs& o) { return GetGainControlState(c, i, &o.bytes[0]); },
     "KGC?", response::GainControlState, Path::Written, 1},
    {"SetGainControlLevel_7",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetGainControlLevel(c, i, 7); }, "SGC=x07",
     response::SetGainControlLevel, Path::Written, 1},
    {"GetGainControlLevel",
     [](CTavrinComm& c, uint32_t i, Outputs& o) { return GetGainControlLevel(c, i, &o.bytes[0]); },
     "SGC?", response::GainControlLevel, Path::Written, 1},
    {"SetCalibrationMode_2",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetCalibrationMode(c, i, 2); }, "SCM=x02",
     response::SetCalibrationMode, Path::Written, 1},
    {"GetCalibrationMode",
     [](CTavrinComm& c, uint32_t i, Outputs& o) { return GetCalibrationMode(c, i, &o.bytes[0]); },
     "SCM?", response::CalibrationMode, Path::Written, 1},
    {"SetPGA_3", [](CTavrinComm& c, uint32_t i, Outputs&) { return SetPGA(c, i, 3); }, "PGA=x03",
     response::SetPga, Path::Written, 1},
    {"GetOffsetSlope",
     [](CTavrinComm& c, uint32_t i, Outputs& o) {
         // Four outputs are handed over, though a reply carries two numbers;
         // OffsetSlopeHandsOutTwoDecodedValuesAndTwoZeros covers what the other two receive.
         return GetOffsetSlope(c, i, &o.floats[0], &o.floats[1], &o.floats[2], &o.floats[3]);
     },
     "Xfr?", response::OffsetSlope, Path::Written, 1},
    {"GetCurrentOffsetSlope",
     [](CTavrinComm&, uint32_t, Outputs&) { return GetCurrentOffsetSlope(); }, "", response::None,
     Path::None, 0},
    {"SetTMOData_1", [](CTavrinComm& c, uint32_t i, Outputs&) { return SetTMOData(c, i, 1.0f); },
     "Xbt=x3F800000", response::SetTmoData, Path::Written, 1},
    {"SetTMSData_0_5", [](CTavrinComm& c, uint32_t i, Outputs&) { return SetTMSData(c, i, 0.5f); },
     "Xmt=x3F000000", response::SetTmsData, Path::Written, 1},
    {"SetTPOData_minus_100",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetTPOData(c, i, -100.0f); },
     "Xbr=xC2C80000", response::SetTpoData, Path::Written, 1},
    {"SetTPSData_minus_2_5",
     [](CTavrinComm& c, uint32_t i, Outputs&) { return SetTPSData(c, i, -2.5f); }, "Xmr=xC0200000",
     response::SetTpsData, Path::Written, 1},
    {"SetDefaults", [](CTavrinComm& c, uint32_t i, Outputs&) { return SetDefaults(c, i); }, "Def",
     response::SetDefaults, Path::Written, 1},
    {"SendPWD", [](CTavrinComm& c, uint32_t i, Outputs&) { return SendPWD(c, i, "Kq7!zR 2#pX"); },
     "Psw=Kq7!zR 2#pX", response::Password, Path::Written, 1},
    {"GetSoftwareVersion",
     [](CTavrinComm& c, uint32_t i, Outputs& o) { return GetSoftwareVersion(c, i, &o.number); },
     "Who?", response::Identity, Path::Queued, 1},
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// ServiceCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ServiceCase& c, std::ostream* os)
{
    *os << c.label;
}

// Gives each test one active meter in slot 0 behind the recording driver. GoogleTest builds a new
// fixture for every test, so written frames, the record and the outputs do not carry over.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the scan, so that a write made while the link is being opened would be
        // logged as well.
        driver.comm = &comm;
        driver.Plug(FakeAdapter{"TV000001"});
        comm.RefreshDevices();
        // Nearly everything below expects slot 0 to be in use. A fatal failure in SetUp keeps the
        // test body from running, so Meter() is not reached without a meter.
        ASSERT_TRUE(comm.IsActive(0));
        // Drops the calls made by the scan, so that a test can require an empty list.
        driver.calls.clear();
    }

    // Dereferences without a check and so needs a record in slot 0. Tests go on using it after
    // setting Active[0] to 0, because that flag alone does not take the record away.
    CFTDIDevice& Meter() { return *comm.Record(0); }
    FakeAdapter& Adapter() { return driver.adapters[0]; }
    // The meter's next reply, already waiting when a synchronous export looks for it.
    void MeterSends(const std::string& text) { Adapter().rx += ReplyLine(text); }
    // The frames sent so far, one string for each write.
    const std::vector<std::string>& Written() { return Adapter().written; }
    // Looks at the two queue positions of the record, so a queued request is noticed before any
    // UpdateData sends it.
    bool QueueEmpty() { return Meter().QueueWritePos == Meter().QueueReadPos; }

    // Must be declared before comm, which is constructed with it. Members are destroyed in reverse
    // order, so the driver also outlives comm.
    CodeWatchingDriver driver;
    CTavrinComm comm{driver, [](uint32_t) {}};
    // Starts untouched in each test, which is what the Touched() checks rely on.
    Outputs out;
};

class ServiceExportTable : public ServiceTest, public ::testing::WithParamInterface<ServiceCase> {};

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique. That is why labels spell out values, as in "minus_100" and "0_5".
std::string CaseName(const ::testing::TestParamInfo<ServiceCase>& info)
{
    return info.param.label;
}

// Runs the ServiceExportTable tests over all rows. The tests of the derived suite are not included
// and need an instantiation of their own.
INSTANTIATE_TEST_SUITE_P(EveryServiceExport, ServiceExportTable, ::testing::ValuesIn(kServiceCases),
                         CaseName);

// The exports that write their frame at once and wait for the reply.
class SynchronousServiceExport : public ServiceExportTable {};

// Picks the rows whose exports write during the call. The copies hold pointers to string literals
// and functions, so they stay valid after the vector is gone.
std::vector<ServiceCase> CasesSentAtOnce()
{
    std::vector<ServiceCase> cases;
    for (const ServiceCase& c : kServiceCases) {
        if (c.path == Path::Written) {
            cases.push_back(c);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EverySynchronousExport, SynchronousServiceExport,
                         ::testing::ValuesIn(CasesSentAtOnce()), CaseName);

// The awaited code is checked at different moments. A synchronous export has cleared it again by
// the time it returns, so the driver's log is consulted; for a queued one the record still holds
// it after UpdateData.
TEST_P(ServiceExportTable, SendsItsFrameAwaitingItsCode)
{
    const ServiceCase& c = GetParam();
    if (c.path == Path::Written) {
        // Has to be waiting beforehand, because a synchronous export looks for its reply before it
        // returns.
        MeterSends("OK");
    }
    EXPECT_EQ(c.call(comm, 0, out), c.result);

    switch (c.path) {
        case Path::Written:
            // An assertion and not an expectation, since the next line reads element 0.
            ASSERT_EQ(Written().size(), 1u);
            EXPECT_EQ(Written()[0], FrameOf(c.text));
            EXPECT_EQ(driver.awaitedAtWrite, (std::vector<uint16_t>{c.code}));
            EXPECT_EQ(Meter().PendingCode, response::None);  // the exchange is over
            break;
        case Path::Queued:
            // The call itself must not write; the frame goes out when UpdateData works through the
            // queue.
            EXPECT_TRUE(Written().empty());
            comm.UpdateData();
            ASSERT_EQ(Written().size(), 1u);
            EXPECT_EQ(Written()[0], FrameOf(c.text));
            // No reply was supplied, so the wait is still open here.
            EXPECT_EQ(Meter().PendingCode, c.code);
            break;
        case Path::None:
            // Run so that a request wrongly left in the queue would show up as a written frame.
            comm.UpdateData();
            EXPECT_TRUE(Written().empty());
            EXPECT_TRUE(!out.Touched());
            break;
    }
}

// The index counts by its low 16 bits: 0x10000 becomes 0, so the call reaches the meter in slot 0
// and has the same result as with index 0.
TEST_P(ServiceExportTable, HighBitsOfTheIndexAreIgnored)
{
    const ServiceCase& c = GetParam();
    if (c.path == Path::Written) {
        MeterSends("OK");
    }
    EXPECT_EQ(c.call(comm, 0x10000, out), c.result);
    // Sends the frame of a queued export. For a synchronous one it must add nothing to the single
    // frame already written.
    comm.UpdateData();
    if (c.path != Path::None) {
        ASSERT_EQ(Written().size(), 1u);
        EXPECT_EQ(Written()[0], FrameOf(c.text));
    }
}

TEST_P(ServiceExportTable, InactiveSlotSendsAndQueuesNothing)
{
    const ServiceCase& c = GetParam();
    comm.Active[0] = 0;
    // With an acknowledgement waiting, an export that sent its frame anyway would succeed, so the
    // 0 below cannot be put down to a silent meter.
    MeterSends("OK");
    EXPECT_EQ(c.call(comm, 0, out), 0);
    EXPECT_TRUE(Written().empty());
    // Checked along with the written frames, because a queued export would not have written yet.
    EXPECT_TRUE(QueueEmpty());
}

TEST_P(ServiceExportTable, IndexOutsideTheTableOrWithoutRecordTouchesNothing)
{
    const ServiceCase& c = GetParam();
    // 0x1FFFF is cut to 0xFFFF, so dropping the high bits must not turn it into a usable slot.
    for (uint32_t index : {255u, 0xFFFFu, 0x1FFFFu, 1u}) {  // slot 1 holds no meter
        SCOPED_TRACE(index);
        EXPECT_EQ(c.call(comm, index, out), 0);
        // The outputs are shared by the whole loop, so they must stay untouched through all four
        // indices.
        EXPECT_TRUE(!out.Touched());
    }
    // Would bring out a request that one of the calls had queued for slot 0 by mistake.
    comm.UpdateData();
    EXPECT_TRUE(Written().empty());
}

// The refusal gives 0, and the single frame shows that the export does not try again.
TEST_P(SynchronousServiceExport, ReplyHoldingErrIsRefused)
{
    const ServiceCase& c = GetParam();
    MeterSends("Err");
    EXPECT_EQ(c.call(comm, 0, out), 0);
    EXPECT_EQ(Written().size(), 1u);
}

TEST_P(SynchronousServiceExport, SilentMeterGivesZero)
{
    const ServiceCase& c = GetParam();
    EXPECT_EQ(c.call(comm, 0, out), 0);
    EXPECT_EQ(Written().size(), 1u);
    // The wait is closed even without a reply. A code left here would make the record look busy to
    // the next export.
    EXPECT_EQ(Meter().PendingCode, response::None);
}

// A record awaits one reply at a time. Sending now would let the answer to the status request be
// decoded under another code.
TEST_P(ServiceExportTable, NothingIsSentWhileThePollingCycleAwaitsAReply)
{
    const ServiceCase& c = GetParam();
    // A queued status request has gone out and its reply is still awaited.
    ASSERT_EQ(comm.QueueCommand(0, "Sta?", response::Status), 1);
    comm.UpdateData();
    ASSERT_EQ(Meter().PendingCode, response::Status);
    // Leaves out the status frame itself, so that any frame found later comes from the export.
    Adapter().written.clear();

    const int32_t result = c.call(comm, 0, out);
    // Exports on the other paths are not held to a result here, since a queued one may still take
    // the request for later.
    if (c.path == Path::Written) {
        EXPECT_EQ(result, 0);
    }
    EXPECT_TRUE(Written().empty());
    // The code already awaited must not be replaced, or the status reply would go to the wrong
    // field.
    EXPECT_EQ(Meter().PendingCode, response::Status);
}

// Values that do not fit their form after narrowing, and passwords the meter cannot take,
// are refused before anything reaches the line.
TEST_F(ServiceTest, ValuesWiderThanTheirFormAreRefusedUnsent)
{
    float value = 0;
    struct Refused {
        const char* what;
        // Needs std::function and not a plain pointer, because these lambdas capture the fixture
        // and the local value.
        std::function<int32_t()> call;
    };
    // The limits follow from the digits in each frame. State 356 is 256 + 100, and the remaining
    // 100 does not fit; serial number 10000 needs five digits where the form has four; wavelength
    // 1000 is 100 tens where the form has two digits; a gain index has one digit. A password must
    // have 11 characters. The last four passwords do have 11, so it is their content that gets
    // them refused: a carriage return, a tab, DEL and a byte above ASCII.
    const Refused cases[] = {
        {"gain control state 100", [&] { return SetGainControlState(comm, 0, 100); }},
        {"gain control state 356 (low byte 100)",
         [&] { return SetGainControlState(comm, 0, 356); }},
        {"gain control level 255", [&] { return SetGainControlLevel(comm, 0, 255); }},
        {"calibration mode -1", [&] { return SetCalibrationMode(comm, 0, -1); }},
        {"PGA 100", [&] { return SetPGA(comm, 0, 100); }},
        {"due date first 100", [&] { return SetCalDueDate(comm, 0, 100, 1, 1); }},
        {"due date third 100", [&] { return SetCalDueDate(comm, 0, 1, 1, 100); }},
        {"OPR due date second 200", [&] { return SetOPRCalDueDate(comm, 0, 1, 200, 1); }},
        {"serial number 10000", [&] { return SetSerialNumber(comm, 0, 10000); }},
        {"serial number 65535", [&] { return SetSerialNumber(comm, 0, 65535); }},
        {"wavelength 1000", [&] { return SetWavelengthCalData(comm, 0, 1000, 1.0f); }},
        {"wavelength 65535 query", [&] { return GetWavelengthCalData(comm, 0, 65535, &value); }},
        {"gain index 10 first", [&] { return SetHWGainData(comm, 0, 10, 1, 1.0f); }},
        {"gain index 10 second query", [&] { return GetHWGainData(comm, 0, 1, 10, &value); }},
        {"password of 10", [&] { return SendPWD(comm, 0, "ABCDEFGHIJ"); }},
        {"password of 12", [&] { return SendPWD(comm, 0, "ABCDEFGHIJKL"); }},
        {"empty password", [&] { return SendPWD(comm, 0, ""); }},
        {"no password", [&] { return SendPWD(comm, 0, nullptr); }},
        {"password smuggling a command", [&] { return SendPWD(comm, 0, "AB\rDef00\r12"); }},
        {"password with a tab", [&] { return SendPWD(comm, 0, "ABCDE\tGHIJK"); }},
        {"password with DEL", [&] { return SendPWD(comm, 0, "ABCDE\x7FGHIJK"); }},
        {"password with a byte above ASCII", [&] { return SendPWD(comm, 0, "ABCDE\xE9GHIJK"); }},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.what);
        // With an acknowledgement ready, a value that slipped through would return 1 instead of
        // failing for lack of a reply.
        MeterSends("OK");
        EXPECT_EQ(c.call(), 0);
        EXPECT_TRUE(Written().empty());
        EXPECT_TRUE(QueueEmpty());
        // The unused reply would otherwise pile up in front of the next case.
        Adapter().rx.clear();
    }

    // A refused query still hands out what the record holds, as every synchronous query does.
    Meter().CalDataValue = 2.5f;
    // Index 10 is refused as in the table above, yet the output is still filled from CalDataValue.
    EXPECT_EQ(GetHWGainData(comm, 0, 10, 0, &value), 0);
    EXPECT_EQ(value, 2.5f);
}

TEST_F(ServiceTest, PasswordIsSentWhole)
{
    MeterSends("Psw=OK");
    EXPECT_EQ(SendPWD(comm, 0, "01234567890"), 1);
    ASSERT_EQ(Written().size(), 1u);
    EXPECT_EQ(Written()[0].size(), 18u);  // "Psw=", 11 characters, check digits, CR
    EXPECT_EQ(Written()[0], FrameOf("Psw=01234567890"));
}

// The output always comes from the record, and the result tells whether a fresh reply was
// accepted. Callers therefore cannot take a filled output as a sign of success.
TEST_F(ServiceTest, SynchronousQueryHandsOutTheStoredValueInEveryCase)
{
    uint16_t serial = 0;
    Meter().HeadSerialNumber = 4321;

    comm.Active[0] = 0;  // inactive: nothing sent, the stored value handed out
    EXPECT_EQ(GetHeadSerialNumber(comm, 0, &serial), 0);
    EXPECT_EQ(serial, 4321);
    EXPECT_TRUE(Written().empty());
    comm.Active[0] = 1;

    // Reset before the call, so that 4321 can only have come from the record again.
    serial = 0;  // the meter stays silent
    EXPECT_EQ(GetHeadSerialNumber(comm, 0, &serial), 0);
    EXPECT_EQ(serial, 4321);

    // Hex 04D2 is 1234, which replaces the stored 4321.
    MeterSends("SHS=x04D2");  // the meter answers
    EXPECT_EQ(GetHeadSerialNumber(comm, 0, &serial), 1);
    EXPECT_EQ(serial, 1234);

    serial = 0;  // the meter refuses: the earlier reply's value stays
    MeterSends("SHS=Err");
    EXPECT_EQ(GetHeadSerialNumber(comm, 0, &serial), 0);
    EXPECT_EQ(serial, 1234);
    // One frame each for the silent, answered and refused calls, none for the inactive one.
    EXPECT_EQ(Written().size(), 3u);
}

TEST_F(ServiceTest, QueryWhileAReplyIsAwaitedHandsOutTheStoredValueAtOnce)
{
    float value = 0;
    Meter().CalDataValue = 2.5f;
    // Serves to make the record busy: the identity request is queued here and sent by the
    // UpdateData below.
    ASSERT_EQ(GetSoftwareVersion(comm, 0, &out.number), 1);
    comm.UpdateData();  // "Who?" goes out; its reply is awaited
    ASSERT_EQ(Meter().PendingCode, response::Identity);

    // Holds 1.0, unlike the stored 2.5, so the value handed out shows whether this reply was
    // wrongly taken for the query's.
    MeterSends("HG12=x3F800000");
    EXPECT_EQ(GetHWGainData(comm, 0, 1, 2, &value), 0);
    EXPECT_EQ(value, 2.5f);
    EXPECT_EQ(Written().size(), 1u);  // only "Who?"
}

// The meter answers a set command with the value it took. That echo is decoded into the same field
// as a query's reply, so no second exchange is needed to read it back.
TEST_F(ServiceTest, SetterEchoLandsInTheFieldItsQueryReads)
{
    MeterSends("SHS=x04D2");
    EXPECT_EQ(SetHeadSerialNumber(comm, 0, 1234), 1);
    comm.Active[0] = 0;  // read back without traffic
    uint16_t serial = 0;
    // The result is 0 because nothing was sent, although the output is valid.
    EXPECT_EQ(GetHeadSerialNumber(comm, 0, &serial), 0);
    EXPECT_EQ(serial, 1234);
}

// The record keeps the last number first, as 11, 12, 31 for "12/31/11". The export undoes that and
// hands out 12, 31, 11.
TEST_F(ServiceTest, OprDueDateComesBackInTheOrderTheMeterWroteIt)
{
    uint8_t first = 0;
    uint8_t second = 0;
    uint8_t third = 0;
    EXPECT_EQ(RequestOPRCalDueDate(comm, 0, &first, &second, &third), 1);
    // The three values are unsigned, so a sum of 0 means each of them is 0.
    EXPECT_EQ(first + second + third, 0);  // nothing decoded yet
    comm.UpdateData();                     // "SCD?" goes out
    MeterSends("SCD=12/31/11");
    comm.UpdateData();  // and its answer is decoded

    // The reply to the first request is picked up by this second call, which also queues another
    // request.
    EXPECT_EQ(RequestOPRCalDueDate(comm, 0, &first, &second, &third), 1);
    EXPECT_EQ(first, 12);
    EXPECT_EQ(second, 31);
    EXPECT_EQ(third, 11);

    comm.Active[0] = 0;
    // Cleared to show that an inactive meter's date still comes out of the record, with a result
    // of 0.
    first = second = third = 0;
    EXPECT_EQ(RequestOPRCalDueDate(comm, 0, &first, &second, &third), 0);
    EXPECT_EQ(first, 12);
    EXPECT_EQ(second, 31);
    EXPECT_EQ(third, 11);
}

// The result is the flag for a new reply, not whether the request was queued. Reading the flag
// clears it, while the wavelength itself stays stored.
TEST_F(ServiceTest, WaveLengthFlagIsReportedOncePerReply)
{
    uint16_t wavelength = 0;
    // Gives 0 although the request was queued, because no reply has come yet.
    EXPECT_EQ(GetWaveLength(comm, 0, &wavelength), 0);  // asks
    comm.UpdateData();                                  // "SWL?" goes out
    MeterSends("SWL=x016D");
    comm.UpdateData();  // the answer is decoded

    EXPECT_EQ(GetWaveLength(comm, 0, &wavelength), 1);
    EXPECT_EQ(wavelength, 365);
    wavelength = 0;
    EXPECT_EQ(GetWaveLength(comm, 0, &wavelength), 0);  // no reply since
    EXPECT_EQ(wavelength, 365);

    // On an inactive meter the stored wavelength and flag are still handed out and cleared.
    Meter().WaveLengthNew = 1;
    comm.Active[0] = 0;
    // Returns 1 even though the meter is inactive, because the flag was set. The second call shows
    // that this read cleared it.
    EXPECT_EQ(GetWaveLength(comm, 0, &wavelength), 1);
    EXPECT_EQ(GetWaveLength(comm, 0, &wavelength), 0);
    EXPECT_EQ(wavelength, 365);
}

TEST_F(ServiceTest, OffsetSlopeHandsOutTwoDecodedValuesAndTwoZeros)
{
    // Sevens, so that the zeros expected below must have been written by the export.
    float values[4] = {7, 7, 7, 7};
    // Here the second number follows the comma directly and has its own x. C0200000 is -2.5: sign
    // bit set, 1.25 times 2.
    MeterSends("Xfr=x3F800000,xC0200000");
    EXPECT_EQ(GetOffsetSlope(comm, 0, &values[0], &values[1], &values[2], &values[3]), 1);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], -2.5f);
    EXPECT_EQ(values[2], 0.0f);
    EXPECT_EQ(values[3], 0.0f);
}

TEST_F(ServiceTest, GainControlStateReadsOneBeforeAnyReply)
{
    // Starts at 0, so the 1 seen after the silent exchange must come from the record's initial
    // value.
    uint8_t state = 0;
    EXPECT_EQ(GetGainControlState(comm, 0, &state), 0);  // the meter stays silent
    EXPECT_EQ(state, 1);

    MeterSends("KGC=x02");
    EXPECT_EQ(GetGainControlState(comm, 0, &state), 1);
    EXPECT_EQ(state, 2);
}

TEST_F(ServiceTest, SoftwareVersionComesFromTheStoredIdentity)
{
    // Starts at -1 to tell a written 0 from an output left alone. The result 1 means just that the
    // request was queued.
    int32_t version = -1;
    EXPECT_EQ(GetSoftwareVersion(comm, 0, &version), 1);
    EXPECT_EQ(version, 0);  // no identity yet

    // The number is taken from the text after the v with the dot left out, so "v1.25" gives 125.
    // The digits of 7300 earlier in the text play no part.
    CopyText(Meter().Identity, "QX7300 v1.25");
    comm.Active[0] = 0;
    EXPECT_EQ(GetSoftwareVersion(comm, 0, &version), 0);
    EXPECT_EQ(version, 125);
}

TEST_F(ServiceTest, CurrentOffsetSlopeDoesNothing)
{
    EXPECT_EQ(GetCurrentOffsetSlope(), 0);
    // Covers driver calls of every kind, not only writes, and works because SetUp emptied the list
    // after the scan.
    EXPECT_TRUE(driver.calls.empty());
}

}  // namespace
}  // namespace tavrin::service
