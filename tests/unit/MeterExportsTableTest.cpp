// Every measurement, data-log, set-point, number-mode, query and settings export in one table:
// the exact bytes it queues or writes, the response code it awaits, and what it does on a
// meter that is not active, with a full queue, and for a slot without a meter.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "replies/Measurements.h"
#include "settings/Actions.h"
#include "settings/NumberMode.h"
#include "settings/Queries.h"
#include "settings/SetPoints.h"
#include "unit/ExportHarness.h"
#include "unit/MeterExportsFixture.h"

namespace tavrin::testing {
namespace {

using Call = std::function<int32_t(CTavrinComm&, uint32_t index, Outputs&)>;

// One export call with what is expected of it. The tests below take their expectations from these
// fields and do not know the export by name, so a new export is covered by adding a row.
struct ExportRow {
    const char* call;  // the export and its arguments, as a failure names it
    // Runs the export on the slot the test picks, which lets the same row serve for a good slot,
    // an empty one and one outside the table.
    Call run;
    // Queued rows leave a frame in the ring for the polling cycle, Written rows carry out the
    // whole exchange inside the call, and None rows send nothing.
    Path path;
    std::string frame;         // the exact bytes: text, check digits, carriage return
    ResponseCode code;         // response code queued with the frame
    // Rows whose result depends on a reply, the synchronous ones and the two fresh flags, have 0
    // here because nothing has answered.
    int32_t result;            // on an active meter with room in its queue and no answer
    // The full-queue test uses this field too: a refused frame must not keep a getter from handing
    // out its stored values.
    bool outputsWhenInactive;  // outputs are still handed out by a meter that is not active
};

// GoogleTest finds this function through the namespace of ExportRow, so it has to stay beside the
// type. Without it a failure would print the raw bytes of the row.
void PrintTo(const ExportRow& row, std::ostream* os)
{
    *os << row.call;
}

// The row's call as a test name: letters and digits kept, a minus sign spelt out, every run
// of other characters one '_' ("SetRTD(12, 31, 10)" becomes "SetRTD_12_31_10", and
// "SetCurrentIrrSetPoint(-1.0)" "SetCurrentIrrSetPoint_minus1_0").
std::string RowName(const ::testing::TestParamInfo<ExportRow>& info)
{
    // GoogleTest accepts letters, digits and underscores in a parameter name and requires the
    // names of a suite to be unique, so two rows must not differ in punctuation alone.
    std::string name;
    for (const char* c = info.param.call; *c != '\0'; ++c) {
        // The cast matters because isalnum is undefined for a negative char.
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += *c;
        } else if (*c == '-') {
            // Without the word, SetCurrentIrrSetPoint(1.0) and SetCurrentIrrSetPoint(-1.0) would
            // both become "SetCurrentIrrSetPoint_1_0". In the second call the bracket has already
            // added the underscore, so plain "minus" follows it.
            name += name.empty() || name.back() == '_' ? "minus" : "_minus";
        } else if (!name.empty() && name.back() != '_') {
            // Reached only when the name is not empty and does not already end in an underscore,
            // so ", " between two arguments adds one and not two.
            name += '_';
        }
    }
    // The closing bracket leaves an underscore behind: "SetMode(3)" has become "SetMode_3_" and is
    // cut back to "SetMode_3".
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    return name;
}

// A row's call: the slot comes from the test, outputs and inputs from Outputs.
#define CALL(expression)                                    \
    [](CTavrinComm& c, uint32_t i, Outputs& o) -> int32_t { \
        (void)o;                                            \
        return expression;                                  \
    }

// The set-point exports take a pointer to their value. These constants have an address, which a
// literal has not, and a lambda can use them without capturing anything.
constexpr float kOne = 1.0f;
constexpr float kHundred = 100.0f;
constexpr float kHalf = 0.5f;
constexpr float kMinusOne = -1.0f;

// uint16_t indexes below take the test's index modulo 65536, as a C caller's would.
uint16_t Short(uint32_t index)
{
    // 0x100FF becomes 0x00FF, slot 255, while 65535 stays as it is.
    return static_cast<uint16_t>(index);
}

// Frames are written out and not computed with MakeFrame, so a change in the check digits or the
// format fails here. "Fav=x0101C205" is slot 0 sent as 01, 450 as 01C2, then check digits 05. Set
// points go out lowest byte first: 1.0 is 3F800000 and is sent as 0000803F. Dates are padded to
// two digits but not cut, so 255 takes three. The pointer arrays are temporaries that live until
// the call in the same expression has returned, so an export can use them during the call and must
// not keep them.
const std::vector<ExportRow> kExports = {
    // Measurements: the value of the previous reply, and the query queued.
    {"GetOutputPower", CALL(measurements::GetOutputPower(c, i, &o.floats[0])), Path::Queued,
     "Pwr?95\r", response::OutputPower, 1, true},
    {"RequestReference", CALL(measurements::RequestReference(c, i, &o.floats[0])), Path::Queued,
     "Ref?40\r", response::Reference, 1, true},
    {"RequestIrradiance", CALL(measurements::RequestIrradiance(c, i, &o.floats[0])), Path::Queued,
     "Irr?0B\r", response::Irradiance, 1, true},
    {"RequestCLA", CALL(measurements::RequestCLA(c, i, &o.floats[0])), Path::Queued, "CLA?42\r",
     response::Cla, 1, true},
    {"RequestAD", CALL(measurements::RequestAD(c, i, &o.number)), Path::Queued, "Rad?4F\r",
     response::Ad, 1, true},
    {"RequestTemperature", CALL(measurements::RequestTemperature(c, i, &o.floats[0])), Path::Queued,
     "Tmp?2A\r", response::Temperature, 1, true},
    {"RequestInputChannel", CALL(measurements::RequestInputChannel(c, i, &o.bytes[0])),
     Path::Queued, "Inp?6B\r", response::InputChannel, 1, true},
    // The result is the fresh-contrast flag, 0 before any reply.
    {"RequestContrast", CALL(measurements::RequestContrast(c, i, &o.bytes[0])), Path::Queued,
     "Con?EB\r", response::Contrast, 0, true},
    {"RequestSetPoint", CALL(measurements::RequestSetPoint(c, i, &o.floats[0])), Path::Queued,
     "Set?B2\r", response::SetPoint, 1, true},
    // Data log, gain and serial number: written at once; the meter does not answer here.
    {"RequestPGA", CALL(measurements::RequestPGA(c, i, &o.bytes[0])), Path::Written, "PGA?33\r",
     response::Pga, 0, true},
    {"RequestNumStoredReadings", CALL(measurements::RequestNumStoredReadings(c, i, &o.words[0])),
     Path::Written, "Num?03\r", response::NumStoredReadings, 0, true},
    {"RequestNextStoredReading", CALL(measurements::RequestNextStoredReading(c, i)), Path::Written,
     "Next3C\r", response::NextStoredReading, 0, false},
    {"RequestStoredReading",
     CALL(measurements::RequestStoredReading(c, i, &o.words[0], &o.words[1], &o.floats[0],
                                             &o.floats[1], &o.bytes[0], &o.words[2])),
     Path::Written, "Dat?92\r", response::StoredReading, 0, true},
    {"RequestReadingNumber", CALL(measurements::RequestReadingNumber(c, i, &o.words[0])),
     Path::Written, "Rec?BF\r", response::ReadingNumber, 0, true},
    {"RequestSN", CALL(measurements::RequestSN(c, i, &o.words[0])), Path::Written, "S/N?23\r",
     response::SerialNumber, 0, true},

    // Wavelength options.
    {"GetFiveFreqSetPoints",
     CALL(setpoints::GetFiveFreqSetPoints(
         c, Short(i),
         std::array<uint16_t*, 5>{&o.words[0], &o.words[1], &o.words[2], &o.words[3], &o.words[4]}
             .data())),
     Path::Queued, "Fav?04\r", response::FiveFreqSetPoints, 0, true},
    {"SetFiveFreqSetPoints(slot 0, 450)",
     CALL(setpoints::SetFiveFreqSetPoints(c, Short(i), 0, 450)), Path::Queued, "Fav=x0101C205\r",
     response::SetFiveFreqSetPoint, 1, false},
    {"SetFiveFreqSetPoints(slot 4, 0)", CALL(setpoints::SetFiveFreqSetPoints(c, Short(i), 4, 0)),
     Path::Queued, "Fav=x050000EE\r", response::SetFiveFreqSetPoint, 1, false},
    {"SetFiveFreqSetPoints(slot 2, 65535)",
     CALL(setpoints::SetFiveFreqSetPoints(c, Short(i), 2, 65535)), Path::Queued, "Fav=x03FFFFD4\r",
     response::SetFiveFreqSetPoint, 1, false},

    // Reply number mode: "Hex" is the one command that goes without check digits.
    {"SetHexMode", CALL(numbermode::SetHexMode(c, Short(i))), Path::Queued, "Hex\r",
     response::HexMode, 1, false},
    {"SetDecMode", CALL(numbermode::SetDecMode(c, Short(i))), Path::Queued, "Dec8D\r",
     response::DecMode, 1, false},
    {"CheckHexStatus", CALL(numbermode::CheckHexStatus(c, Short(i))), Path::None, "",
     response::None, 0, false},

    // Queries.
    {"RequestCalDueDate",
     CALL(queries::RequestCalDueDate(
         c, Short(i), std::array<uint8_t*, 3>{&o.bytes[0], &o.bytes[1], &o.bytes[2]}.data())),
     Path::Queued, "Cal?8E\r", response::CalDueDate, 1, true},
    {"RequestTimeDate",
     CALL(queries::RequestTimeDate(
         c, Short(i), std::array<uint8_t*, 3>{&o.bytes[0], &o.bytes[1], &o.bytes[2]}.data())),
     Path::Queued, "RTD?65\r", response::TimeDate, 1, true},
    {"RequestRTC",
     CALL(queries::RequestRTC(
         c, Short(i), std::array<uint8_t*, 3>{&o.bytes[0], &o.bytes[1], &o.bytes[2]}.data())),
     Path::Queued, "RTC?0B\r", response::Rtc, 1, true},
    {"RequestMode", CALL(queries::RequestMode(c, Short(i), &o.words[0])), Path::Queued, "Mod?19\r",
     response::Mode, 1, true},
    {"RequestIdentity(size 21)", CALL(queries::RequestIdentity(c, Short(i), o.text, 21)),
     Path::Queued, "Who?63\r", response::Identity, 1, true},
    {"RequestLGC(size 64)", CALL(queries::RequestLGC(c, Short(i), o.text, 64)), Path::Queued,
     "LGC?88\r", response::Lgc, 1, true},
    {"RequestKeysPressed", CALL(queries::RequestKeysPressed(c, Short(i), &o.bytes[0])),
     Path::Queued, "Key?1F\r", response::KeysPressed, 1, true},
    {"RequestLGA", CALL(queries::RequestLGA(c, Short(i), &o.floats[0])), Path::Queued, "LGA?19\r",
     response::Lga, 1, true},
    {"Read1WireBus",
     CALL(queries::Read1WireBus(
         c, Short(i),
         std::array<uint8_t*, 4>{&o.bytes[0], &o.bytes[1], &o.bytes[2], &o.bytes[3]}.data())),
     Path::Queued, "R1B27\r", response::OneWireBus, 1, true},
    {"RequestCLD", CALL(queries::RequestCLD(c, Short(i), &o.bytes[0])), Path::Queued, "CLD?BD\r",
     response::Cld, 1, true},

    // Settings and actions.
    {"SetCurrentInputChannel(2)", CALL(actions::SetCurrentInputChannel(c, Short(i), &o.channel)),
     Path::Queued, "Inp=2D6\r", response::SetInputChannel, 1, true},
    {"SetCurrentIrrSetPoint(1.0)", CALL(actions::SetCurrentIrrSetPoint(c, Short(i), &kOne)),
     Path::Queued, "Set=0000803F51\r", response::SetIrrSetPoint, 1, false},
    {"SetCurrentIrrSetPoint(100.0)", CALL(actions::SetCurrentIrrSetPoint(c, Short(i), &kHundred)),
     Path::Queued, "Set=0000C842BF\r", response::SetIrrSetPoint, 1, false},
    {"SetCurrentIrrSetPoint(0.5)", CALL(actions::SetCurrentIrrSetPoint(c, Short(i), &kHalf)),
     Path::Queued, "Set=0000003F4D\r", response::SetIrrSetPoint, 1, false},
    {"SetCurrentIrrSetPoint(-1.0)", CALL(actions::SetCurrentIrrSetPoint(c, Short(i), &kMinusOne)),
     Path::Queued, "Set=000080BF23\r", response::SetIrrSetPoint, 1, false},
    {"SetCurrentRefSetPoint(1.0)", CALL(actions::SetCurrentRefSetPoint(c, Short(i), &kOne)),
     Path::Queued, "Ref=0000803FF0\r", response::SetRefSetPoint, 1, false},
    {"SetRTD(12, 31, 10)", CALL(actions::SetRTD(c, Short(i), 12, 31, 10)), Path::Queued,
     "RTD=12/31/1034\r", response::SetTimeDate, 1, false},
    {"SetRTD(5, 7, 9)", CALL(actions::SetRTD(c, Short(i), 5, 7, 9)), Path::Queued,
     "RTD=05/07/09DB\r", response::SetTimeDate, 1, false},
    {"SetRTD(255, 255, 255)", CALL(actions::SetRTD(c, Short(i), 255, 255, 255)), Path::Queued,
     "RTD=255/255/2550F\r", response::SetTimeDate, 1, false},
    {"SetRTC(9, 5, 0)", CALL(actions::SetRTC(c, Short(i), 9, 5, 0)), Path::Queued,
     "RTC=09:05:00D2\r", response::SetRtc, 1, false},
    {"SetMode(3)", CALL(actions::SetMode(c, Short(i), 3)), Path::Queued, "Mod=3CC\r",
     response::SetMode, 1, false},
    {"SetMode(65535)", CALL(actions::SetMode(c, Short(i), 65535)), Path::Queued, "Mod=6553522\r",
     response::SetMode, 1, false},
    {"Save", CALL(actions::Save(c, Short(i))), Path::Queued, "Save18\r", response::Save, 1, false},
    {"AddCurrentReadingToDataLog", CALL(actions::AddCurrentReadingToDataLog(c, Short(i))),
     Path::Queued, "DLogC0\r", response::AddToDataLog, 1, false},
    {"SetLCDContrast(7)", CALL(actions::SetLCDContrast(c, Short(i), 7)), Path::Queued, "Con=765\r",
     response::SetContrast, 1, false},
    {"SetLCDContrast(255)", CALL(actions::SetLCDContrast(c, Short(i), 255)), Path::Queued,
     "Con=255C3\r", response::SetContrast, 1, false},
    {"SetCustomLGAdapter(3)", CALL(actions::SetCustomLGAdapter(c, Short(i), 3)), Path::Queued,
     "CLD=302\r", response::SetCld, 1, false},
    {"TurnRadiometerOff", CALL(actions::TurnRadiometerOff(c, Short(i))), Path::Queued, "Off26\r",
     response::TurnOff, 1, false},
    {"PutRadiometerToSleep", CALL(actions::PutRadiometerToSleep(c, Short(i))), Path::Queued,
     "Sleep94\r", response::Sleep, 1, false},
    {"PerformCalibrationCmd", CALL(actions::PerformCalibrationCmd(c, Short(i))), Path::Queued,
     "DoCal71\r", response::PerformCalibration, 1, false},
};

#undef CALL

// Picks the rows that use the ring. The others would not notice a full queue, so the expectations
// of the full-queue test do not fit them.
std::vector<ExportRow> QueuedExports()
{
    std::vector<ExportRow> rows;
    std::copy_if(kExports.begin(), kExports.end(), std::back_inserter(rows),
                 [](const ExportRow& row) { return row.path == Path::Queued; });
    return rows;
}

// MeterExports already is a test fixture, so the row is added through the interface class. Each
// row and test starts with a new meter and an empty queue.
class ExportTable : public MeterExports, public ::testing::WithParamInterface<ExportRow> {};

TEST_P(ExportTable, ActiveMeterGetsTheExactFrameAndCode)
{
    const ExportRow& row = GetParam();
    Outputs outputs;
    // Marking comes before the call, so that Touched can tell a written output from one left
    // alone.
    outputs.Mark();

    // No reply is scripted in this test, which is the condition the result column is written for.
    EXPECT_EQ(row.run(comm, 0, outputs), row.result);

    switch (row.path) {
        case Path::Queued:
            // Comparing the whole list also catches an export that queues a second frame.
            EXPECT_EQ(QueueEntries(), (std::vector<QueuedEntry>{{row.frame, row.code}}));
            EXPECT_TRUE(Adapter().written.empty());  // only the polling cycle writes it
            // A single polling cycle is enough to send the frame.
            comm.UpdateData();
            EXPECT_EQ(Adapter().written, (std::vector<std::string>{row.frame}));
            // The code queued with the frame becomes the awaited one once it is sent; it decides
            // how the reply will be decoded, so a wrong code would store a good reply in the wrong
            // place.
            EXPECT_EQ(Meter().PendingCode, row.code);
            break;
        case Path::Written:
            // The frame is already out when the export returns, without any UpdateData.
            EXPECT_EQ(Adapter().written, (std::vector<std::string>{row.frame}));
            EXPECT_TRUE(QueueEntries().empty());
            EXPECT_EQ(Meter().PendingCode,
                      response::None);  // the exchange is over, answered or not
            break;
        case Path::None:
            // Such an export answers from what the library already holds, so neither the driver
            // nor the ring may show a trace of it.
            EXPECT_TRUE(Adapter().written.empty());
            EXPECT_TRUE(QueueEntries().empty());
            break;
    }
}

TEST_P(ExportTable, InactiveMeterGetsNothingButStillHandsOutItsValues)
{
    const ExportRow& row = GetParam();
    // The record of the meter stays in slot 0 and just its active mark is cleared. That is why
    // stored values can still be handed out, unlike in a slot that has no record.
    comm.Active[0] = 0;
    Outputs outputs;
    outputs.Mark();

    EXPECT_EQ(row.run(comm, 0, outputs), 0);

    EXPECT_TRUE(QueueEntries().empty());
    EXPECT_TRUE(Adapter().written.empty());
    // Works in both directions: getters must write their outputs, and rows marked false must leave
    // them alone.
    EXPECT_EQ(outputs.Touched(), row.outputsWhenInactive);
}

TEST_P(ExportTable, SlotWithoutMeterOrOutsideTheTableTouchesNothing)
{
    const ExportRow& row = GetParam();
    // The second meter lands in slot 1 and is then pulled, which makes slot 1 a place that was
    // used and emptied; slot 2 has never held a meter in this test.
    driver.Plug(FakeAdapter{"TV000002"});
    comm.RefreshDevices();
    driver.Pull(1);
    comm.RefreshDevices();  // slot 1 held a meter that is gone now
    ASSERT_EQ(comm.Record(1), nullptr);
    // Taken after the plugging and pulling, whose scans make driver calls of their own.
    const size_t callsBefore = driver.calls.size();

    // 0x100FF names slot 255 for every export: its low 16 bits.
    for (uint32_t index : {1u, 2u, 254u, 255u, 65535u, 0x100FFu}) {
        SCOPED_TRACE(index);
        Outputs outputs;
        // Marked again for each index, so that an output written for one cannot be mistaken for
        // the next.
        outputs.Mark();
        EXPECT_EQ(row.run(comm, index, outputs), 0);
        // Stricter than for an inactive meter: without a record there are no stored values, so
        // even the getters must leave the caller's variables as they were.
        EXPECT_FALSE(outputs.Touched());
    }
    // No driver call of any kind may have been made, not just no write.
    EXPECT_EQ(driver.calls.size(), callsBefore);
    // QueueEntries looks at slot 0, so this shows that no bad index ended up at the meter that is
    // really there.
    EXPECT_TRUE(QueueEntries().empty());
}

// Every row runs through the three ExportTable tests under the name RowName builds from its call.
INSTANTIATE_TEST_SUITE_P(Exports, ExportTable, ::testing::ValuesIn(kExports), RowName);

// A suite of its own, because GoogleTest runs all tests of a parameterised suite with all of its
// rows, and the full-queue test is meant for the queued rows alone.
class QueuedExportTable : public MeterExports, public ::testing::WithParamInterface<ExportRow> {};

TEST_P(QueuedExportTable, FullQueueRefusesTheFrameButStillHandsOutValues)
{
    const ExportRow& row = GetParam();
    // The ring of 30 entries holds 29 frames.
    for (int i = 0; i < kQueueEntries - 1; ++i) {
        // Save has no outputs and its frame is easy to recognise, which makes it a good filler.
        // The assertion stops the test if the ring fills up early.
        ASSERT_EQ(actions::Save(comm, 0), 1) << i;
    }
    // One place stays free because equal read and write positions mean an empty ring: a 30th frame
    // would move the write position onto the read position and make all 29 waiting frames
    // disappear.
    const uint16_t writePos = Meter().QueueWritePos;
    Outputs outputs;
    outputs.Mark();

    // The result is 0 for every row here, also for those that give 1 when there is room.
    EXPECT_EQ(row.run(comm, 0, outputs), 0);

    // For the Save row this is the telling check, as its frame equals the fillers and the
    // comparison of the last entry below could not show a difference.
    EXPECT_EQ(Meter().QueueWritePos, writePos);
    const std::vector<QueuedEntry> queued = QueueEntries();
    // Guards the call to back(), which is undefined on an empty vector.
    ASSERT_FALSE(queued.empty());
    // The newest entry is still a filler, so the refused frame has not replaced it.
    EXPECT_EQ(queued.back(), (QueuedEntry{"Save18\r", response::Save}));
    // The expectation is the one for an inactive meter: in both cases nothing is sent and the
    // stored values are still handed out.
    EXPECT_EQ(outputs.Touched(), row.outputsWhenInactive);
}

// These rows run here in addition to their ExportTable tests and keep the same names, which do not
// clash because the suite name differs.
INSTANTIATE_TEST_SUITE_P(Exports, QueuedExportTable, ::testing::ValuesIn(QueuedExports()), RowName);

}  // namespace
}  // namespace tavrin::testing
