// Wavelength options, reply number mode, queries and settings over a scripted meter: what
// the library keeps, what it hands back, and in which order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "replies/Measurements.h"
#include "settings/Actions.h"
#include "settings/NumberMode.h"
#include "settings/Queries.h"
#include "settings/SetPoints.h"
#include "unit/MeterExportsFixture.h"

namespace tavrin::testing {
namespace {

// Both helpers call the real exports, so a read also queues the query again. The tests lean on
// this: a read supplies the command that the next SendQueuedAndAnswer sends and answers.
class InstrumentSettingsTest : public MeterExports {
protected:
    // The five wavelength options and the result, as the control panel reads them.
    int32_t ReadOptions()
    {
        uint16_t* outputs[5] = {&options[0], &options[1], &options[2], &options[3], &options[4]};
        return setpoints::GetFiveFreqSetPoints(comm, 0, outputs);
    }
    std::vector<uint16_t> Options() const { return {options, options + 5}; }

    // The three numbers of a date or clock query, in output order.
    using DateQuery = int32_t (*)(CTavrinComm&, uint16_t, uint8_t* [3]);
    // The query's own result is dropped, so a test that cares about it has to call the export
    // directly.
    std::vector<int> ReadDate(DateQuery query)
    {
        // A number the query fails to write shows up as 186 (0xBA), which no expected date here
        // contains.
        uint8_t date[3] = {0xBA, 0xBA, 0xBA};
        uint8_t* numbers[3] = {&date[0], &date[1], &date[2]};
        query(comm, 0, numbers);
        return {date[0], date[1], date[2]};
    }

    uint16_t options[5] = {};
};

TEST_F(InstrumentSettingsTest, OptionsAreReportedFreshOncePerDecodedReply)
{
    EXPECT_EQ(ReadOptions(), 0);
    EXPECT_EQ(Options(), (std::vector<uint16_t>{0, 0, 0, 0, 0}));

    // Four hexadecimal digits make one option: 01C2 is 450, 02EE is 750 and FFFF is 65535. The
    // read above queued the query that this reply answers.
    SendQueuedAndAnswer("Fav=x01C2000002EE0000FFFF");
    EXPECT_EQ(ReadOptions(), 1);
    EXPECT_EQ(Options(), (std::vector<uint16_t>{450, 0, 750, 0, 65535}));
    // The first read used up the fresh flag; the values themselves stay and are handed out again.
    EXPECT_EQ(ReadOptions(), 0);
    EXPECT_EQ(Options(), (std::vector<uint16_t>{450, 0, 750, 0, 65535}));

    // A level, not a count: two replies between two reads show as one.
    SendQueuedAndAnswer("Fav=x01C2000002EE00000140");
    // The two reads above queued one query for each of these two replies.
    SendQueuedAndAnswer("Fav=x01C2000002EE00000141");
    EXPECT_EQ(ReadOptions(), 1);
    // 0x0141 is 321; the 0x0140 (320) of the reply before it has been overwritten.
    EXPECT_EQ(options[4], 321);
    EXPECT_EQ(ReadOptions(), 0);
}

TEST_F(InstrumentSettingsTest, WrittenOptionIsKeptAtOnceWhetherOrNotItIsSent)
{
    // Options 0, 1 and 2 are written in three situations: sent normally, on an inactive meter, and
    // with a full queue. The last two return 0, yet the final read must show all three values.
    EXPECT_EQ(setpoints::SetFiveFreqSetPoints(comm, 0, 0, 450), 1);
    // The value is kept, but 0 shows that a local write does not count as a fresh reply.
    EXPECT_EQ(ReadOptions(), 0);  // before the meter has answered
    EXPECT_EQ(options[0], 450);

    comm.Active[0] = 0;
    EXPECT_EQ(setpoints::SetFiveFreqSetPoints(comm, 0, 1, 600), 0);
    comm.Active[0] = 1;
    // Start from an empty ring, so that exactly kQueueEntries - 1 Save frames fit and the next
    // command finds no room.
    DropQueued();
    for (int i = 0; i < kQueueEntries - 1; ++i) {
        ASSERT_EQ(actions::Save(comm, 0), 1);
    }
    EXPECT_EQ(setpoints::SetFiveFreqSetPoints(comm, 0, 2, 700), 0);

    ReadOptions();
    EXPECT_EQ(Options(), (std::vector<uint16_t>{450, 600, 700, 0, 0}));
}

TEST_F(InstrumentSettingsTest, OptionSlotAboveFourIsRefusedAndChangesNothing)
{
    // Slots 0 to 4 exist: 5 is the first one past the end and 65535 the largest the parameter can
    // carry.
    for (uint16_t slot : {uint16_t{5}, uint16_t{6}, uint16_t{65535}}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(setpoints::SetFiveFreqSetPoints(comm, 0, slot, 450), 0);
    }
    // Checked before ReadOptions, which would queue a query of its own.
    EXPECT_TRUE(QueueEntries().empty());
    EXPECT_EQ(ReadOptions(), 0);
    EXPECT_EQ(Options(), (std::vector<uint16_t>{0, 0, 0, 0, 0}));
}

TEST_F(InstrumentSettingsTest, HexStatusTellsOfAnUnmarkedReplySinceTheLastSwitch)
{
    EXPECT_EQ(numbermode::SetHexMode(comm, 0), 1);
    EXPECT_EQ(numbermode::CheckHexStatus(comm, 0), 0);
    SendQueuedAndAnswer("OK");  // the meter's answer to "Hex" carries no value
    float power = 0;
    // Queues the power query, so that the marked reply below has a command to answer. A value with
    // the x marker must leave the flag at 0.
    measurements::GetOutputPower(comm, 0, &power);
    SendQueuedAndAnswer("Pwr=x3F800000");
    EXPECT_EQ(numbermode::CheckHexStatus(comm, 0), 0);

    measurements::GetOutputPower(comm, 0, &power);
    SendQueuedAndAnswer("1234");  // decimal, no marker
    EXPECT_EQ(numbermode::CheckHexStatus(comm, 0), 1);

    // Switching to decimal leaves the flag; switching to hexadecimal clears it, even for a
    // meter that is not active.
    EXPECT_EQ(numbermode::SetDecMode(comm, 0), 1);
    EXPECT_EQ(numbermode::CheckHexStatus(comm, 0), 1);
    comm.Active[0] = 0;
    EXPECT_EQ(numbermode::SetHexMode(comm, 0), 0);
    EXPECT_EQ(numbermode::CheckHexStatus(comm, 0), 0);
}

TEST_F(InstrumentSettingsTest, IdentityIsHandedOutOnlyWhenItFitsWithItsTerminator)
{
    char buffer[32];
    std::memset(buffer, 0xBA, sizeof buffer);
    // This first call just gets "Who?" queued; the name is handed out by a later call, once the
    // reply has been decoded.
    queries::RequestIdentity(comm, 0, buffer, 21);
    SendQueuedAndAnswer("Who=xABCDEFGHIJKLMNOPQRST");  // 20 characters
    // Leaves the ring empty, so the entry found below can come only from the refused call.
    DropQueued();

    std::memset(buffer, 0xBA, sizeof buffer);
    // 20 characters and the terminator need 21 bytes. With 20 the caller gets an empty string and
    // not a shortened name: byte 0 becomes the terminator and byte 1 keeps its 0xBA.
    EXPECT_EQ(queries::RequestIdentity(comm, 0, buffer, 20), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(static_cast<uint8_t>(buffer[1]), 0xBA);
    EXPECT_EQ(QueueEntries(),
              (std::vector<QueuedEntry>{{"Who?63\r", response::Identity}}));  // asked again

    EXPECT_EQ(queries::RequestIdentity(comm, 0, buffer, 21), 1);
    EXPECT_STREQ(buffer, "ABCDEFGHIJKLMNOPQRST");

    // No room even for the terminator: nothing is written.
    std::memset(buffer, 0xBA, sizeof buffer);
    EXPECT_EQ(queries::RequestIdentity(comm, 0, buffer, 0), 0);
    EXPECT_EQ(queries::RequestLGC(comm, 0, buffer, 0), 0);
    for (char c : buffer) {
        ASSERT_EQ(static_cast<uint8_t>(c), 0xBA);
    }
}

TEST_F(InstrumentSettingsTest, LgcTextFollowsTheSameSizeRule)
{
    // The reply has three comma-separated fields, and the last one, "ABC", is the text handed out.
    // It needs 4 bytes, so size 3 gives 0 and an empty string.
    char buffer[8];
    queries::RequestLGC(comm, 0, buffer, sizeof buffer);
    SendQueuedAndAnswer("LGC=x1,2,ABC");

    EXPECT_EQ(queries::RequestLGC(comm, 0, buffer, 3), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(queries::RequestLGC(comm, 0, buffer, 4), 1);
    EXPECT_STREQ(buffer, "ABC");
}

TEST_F(InstrumentSettingsTest, DatesAndClockComeBackInTheOrderTheMeterWritesThem)
{
    // Zeros before any reply. As with the two reads below, the call is also needed to queue the
    // query that the next scripted reply answers.
    EXPECT_EQ(ReadDate(queries::RequestTimeDate), (std::vector<int>{0, 0, 0}));
    SendQueuedAndAnswer("RTD=12/31/10");
    ReadDate(queries::RequestCalDueDate);
    SendQueuedAndAnswer("Cal=06/30/25");
    ReadDate(queries::RequestRTC);
    SendQueuedAndAnswer("RTC=09:05:00");
    DropQueued();

    EXPECT_EQ(ReadDate(queries::RequestTimeDate), (std::vector<int>{12, 31, 10}));
    EXPECT_EQ(ReadDate(queries::RequestCalDueDate), (std::vector<int>{6, 30, 25}));
    // "09" and "05" are read as decimal numbers, so the leading zeros vanish.
    EXPECT_EQ(ReadDate(queries::RequestRTC), (std::vector<int>{9, 5, 0}));
}

TEST_F(InstrumentSettingsTest, DateSetAndQueriedKeepsItsOrder)
{
    EXPECT_EQ(actions::SetRTD(comm, 0, 12, 31, 10), 1);
    SendQueuedAndAnswer("OK");
    ReadDate(queries::RequestTimeDate);
    SendQueuedAndAnswer("RTD=12/31/10");  // the meter reports what it was set to
    // The setting and the query share the text RTD but end in different check digits, 34 and 65,
    // and go out in the order they were queued.
    EXPECT_EQ(Written(), (std::vector<std::string>{"RTD=12/31/1034\r", "RTD?65\r"}));
    EXPECT_EQ(ReadDate(queries::RequestTimeDate), (std::vector<int>{12, 31, 10}));
}

TEST_F(InstrumentSettingsTest, InputChannelCommandHandsBackTheMetersPreviousAnswer)
{
    // One variable serves as input and output: the export takes the wanted channel from it and
    // then overwrites it with the stored answer.
    uint8_t channel = 1;
    EXPECT_EQ(actions::SetCurrentInputChannel(comm, 0, &channel), 1);
    EXPECT_EQ(channel, 0);  // no answer yet
    SendQueuedAndAnswer("Inp=x01");

    channel = 2;
    EXPECT_EQ(actions::SetCurrentInputChannel(comm, 0, &channel), 1);
    EXPECT_EQ(channel, 1);
    // The frame carries the requested 2 although the variable already holds 1, so the input has to
    // be read before the output is written.
    EXPECT_EQ(QueueEntries(), (std::vector<QueuedEntry>{{"Inp=2D6\r", response::SetInputChannel}}));

    // An inactive meter is sent nothing, and the caller still gets the previous answer.
    DropQueued();
    comm.Active[0] = 0;
    channel = 3;
    EXPECT_EQ(actions::SetCurrentInputChannel(comm, 0, &channel), 0);
    EXPECT_EQ(channel, 1);
    EXPECT_TRUE(QueueEntries().empty());
}

TEST_F(InstrumentSettingsTest, SettingAnswersLandWhereTheQueriesFindThem)
{
    // The answers to the two settings go into the same fields that RequestMode and
    // RequestReadingNumber hand out, so no query has to be answered before 3 and 9 can be read.
    EXPECT_EQ(actions::SetMode(comm, 0, 3), 1);
    SendQueuedAndAnswer("Mod=x0003");
    EXPECT_EQ(actions::AddCurrentReadingToDataLog(comm, 0), 1);
    SendQueuedAndAnswer("DLog=x0009");
    DropQueued();

    uint16_t mode = 0;
    EXPECT_EQ(queries::RequestMode(comm, 0, &mode), 1);
    EXPECT_EQ(mode, 3);
    DropQueued();
    uint16_t readingNumber = 0;
    EXPECT_EQ(measurements::RequestReadingNumber(comm, 0, &readingNumber), 0);  // no answer
    EXPECT_EQ(readingNumber, 9);
}

TEST_F(InstrumentSettingsTest, SetPointIsKeptOnlyOnceTheMeterAnswers)
{
    const float setPoint = 1.0f;
    EXPECT_EQ(actions::SetCurrentIrrSetPoint(comm, 0, &setPoint), 1);
    // Unlike a wavelength option, which is stored when it is written, a set point stays at its old
    // value while the command waits.
    EXPECT_EQ(Meter().IrrSetPoint, 0.0f);
    // 3F800000 is 1.0 with the highest byte first.
    SendQueuedAndAnswer("Set=x3F800000");
    EXPECT_EQ(Meter().IrrSetPoint, 1.0f);
    // The reference set point is a separate field, which the irradiance answer must leave alone.
    EXPECT_EQ(Meter().RefSetPoint, 0.0f);
}

}  // namespace
}  // namespace tavrin::testing
