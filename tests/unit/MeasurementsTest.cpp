// Measurement and data-log exports over a scripted meter: which value each hands out, when,
// and what its result says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replies/Measurements.h"
#include "settings/Actions.h"
#include "settings/Queries.h"
#include "settings/SetPoints.h"
#include "unit/MeterExportsFixture.h"

namespace tavrin::testing {
namespace {

using namespace measurements;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class MeasurementsTest : public MeterExports {};

// One stored reading: words 1, 2, 3, values 1.0 and 2.0, byte 7.
const std::string kStoredReading = "Dat=x0001000200033F8000004000000007";

TEST_F(MeasurementsTest, FreshMeterHandsOutTheDefaults)
{
    // The outputs start at values other than the defaults, so a getter that leaves them unwritten
    // fails the checks.
    float power = -1;
    // The 1 says that the query was queued, not that a reply has ever arrived: the value is still
    // the default 0.0.
    EXPECT_EQ(GetOutputPower(comm, 0, &power), 1);
    EXPECT_EQ(power, 0.0f);
    uint16_t mode = 1;
    EXPECT_EQ(queries::RequestMode(comm, 0, &mode), 1);
    EXPECT_EQ(mode, 0);
    uint8_t date[3] = {1, 1, 1};
    uint8_t* numbers[3] = {&date[0], &date[1], &date[2]};
    EXPECT_EQ(queries::RequestCalDueDate(comm, 0, numbers), 1);
    EXPECT_EQ(std::vector<int>(date, date + 3), (std::vector<int>{0, 0, 0}));
    // Gain control is the default here that starts at 1 and not at zero.
    EXPECT_EQ(Meter().GainControlState, 1);

    comm.Active[0] = 0;
    uint16_t count = 0;
    EXPECT_EQ(RequestNumStoredReadings(comm, 0, &count), 0);
    // The stored-readings count starts at 65535, which a caller can tell apart from a log reported
    // as empty. It is handed out although the inactive meter makes the result 0.
    EXPECT_EQ(count, 65535);
}

TEST_F(MeasurementsTest, QueuedGetterHandsOutThePreviousReplyAndAsksAgain)
{
    float first = -1;
    float second = -1;
    EXPECT_EQ(GetOutputPower(comm, 0, &first), 1);
    EXPECT_EQ(GetOutputPower(comm, 0, &second), 1);
    EXPECT_EQ(first, second);
    // Equal queries are not merged: two calls take two places in the ring.
    EXPECT_EQ(QueueEntries(), (std::vector<QueuedEntry>{{"Pwr?95\r", response::OutputPower},
                                                        {"Pwr?95\r", response::OutputPower}}));

    SendQueuedAndAnswer("Pwr=x3F800000");
    float power = 0;
    EXPECT_EQ(GetOutputPower(comm, 0, &power), 1);
    EXPECT_EQ(power, 1.0f);
}

TEST_F(MeasurementsTest, DecodedValuesSurviveRepliesOfOtherCodes)
{
    float power = 0, irradiance = 0, temperature = 0, reference = 0, cla = 0, setPoint = 0;
    int32_t ad = 0;
    uint8_t channel = 0, pga = 0;
    uint16_t serial = 0, readingNumber = 0, count = 0;

    // The queued getters run first and are answered afterwards, since the call itself just puts
    // the query in the ring. The value picked up here is still the old one.
    GetOutputPower(comm, 0, &power);
    SendQueuedAndAnswer("Pwr=x3F800000");
    RequestIrradiance(comm, 0, &irradiance);
    SendQueuedAndAnswer("Irr=x40000000");
    RequestTemperature(comm, 0, &temperature);
    // 41C80000 is the 32-bit float 25.0.
    SendQueuedAndAnswer("Tmp=x41C80000");
    RequestReference(comm, 0, &reference);
    SendQueuedAndAnswer("Ref=x3F000000");
    RequestCLA(comm, 0, &cla);
    SendQueuedAndAnswer("CLA=x40400000");
    RequestSetPoint(comm, 0, &setPoint);
    SendQueuedAndAnswer("Set=x40800000");
    RequestAD(comm, 0, &ad);
    // This reply is an integer and not a float: 0x0001E240 is 123456.
    SendQueuedAndAnswer("Rad=x0001E240");
    RequestInputChannel(comm, 0, &channel);
    SendQueuedAndAnswer("Inp=x03");
    // From here on the getters are synchronous: they write and read within the call, so the reply
    // has to be waiting before it starts.
    MeterSends("PGA=x05");
    EXPECT_EQ(RequestPGA(comm, 0, &pga), 1);
    MeterSends("S/N=x1234");
    EXPECT_EQ(RequestSN(comm, 0, &serial), 1);
    MeterSends("Rec=x0007");
    EXPECT_EQ(RequestReadingNumber(comm, 0, &readingNumber), 1);
    MeterSends("Num=x0010");
    EXPECT_EQ(RequestNumStoredReadings(comm, 0, &count), 1);
    DropQueued();

    // Asked again, each hands out its own last reply; the synchronous ones get no answer
    // this time and hand out the values from before the call.
    EXPECT_EQ(GetOutputPower(comm, 0, &power), 1);
    EXPECT_EQ(RequestIrradiance(comm, 0, &irradiance), 1);
    EXPECT_EQ(RequestTemperature(comm, 0, &temperature), 1);
    EXPECT_EQ(RequestReference(comm, 0, &reference), 1);
    EXPECT_EQ(RequestCLA(comm, 0, &cla), 1);
    EXPECT_EQ(RequestSetPoint(comm, 0, &setPoint), 1);
    EXPECT_EQ(RequestAD(comm, 0, &ad), 1);
    EXPECT_EQ(RequestInputChannel(comm, 0, &channel), 1);
    // With no reply scripted, the result 0 tells the caller that the value is an old one; the
    // queued getters above give 1 for equally old values.
    EXPECT_EQ(RequestPGA(comm, 0, &pga), 0);
    EXPECT_EQ(RequestSN(comm, 0, &serial), 0);
    EXPECT_EQ(RequestReadingNumber(comm, 0, &readingNumber), 0);
    EXPECT_EQ(RequestNumStoredReadings(comm, 0, &count), 0);

    // The checks come after the whole second round, so a reply stored in the wrong field shows up
    // as a changed value.
    EXPECT_EQ(power, 1.0f);
    EXPECT_EQ(irradiance, 2.0f);
    EXPECT_EQ(temperature, 25.0f);
    EXPECT_EQ(reference, 0.5f);
    EXPECT_EQ(cla, 3.0f);
    EXPECT_EQ(setPoint, 4.0f);
    EXPECT_EQ(ad, 123456);
    EXPECT_EQ(channel, 3);
    EXPECT_EQ(pga, 5);
    EXPECT_EQ(serial, 0x1234);
    EXPECT_EQ(readingNumber, 7);
    EXPECT_EQ(count, 16);
}

TEST_F(MeasurementsTest, ContrastIsReportedFreshOncePerDecodedReply)
{
    uint8_t contrast = 99;
    // For contrast the result is the fresh flag, so it is 0 here even though the query was queued.
    EXPECT_EQ(RequestContrast(comm, 0, &contrast), 0);
    EXPECT_EQ(contrast, 0);

    SendQueuedAndAnswer("Con=x2A");
    EXPECT_EQ(RequestContrast(comm, 0, &contrast), 1);
    EXPECT_EQ(contrast, 42);
    // This read and the one before it queue the queries that the next two replies answer.
    EXPECT_EQ(RequestContrast(comm, 0, &contrast), 0);
    EXPECT_EQ(contrast, 42);

    // Two replies between calls read as one; a full queue does not hide the flag.
    SendQueuedAndAnswer("Con=x2B");
    SendQueuedAndAnswer("Con=x2C");
    DropQueued();
    // Fills the ring, so the query of the next call is refused. The result must still be the flag,
    // here 1, and not the outcome of queueing.
    for (int i = 0; i < kQueueEntries - 1; ++i) {
        ASSERT_EQ(actions::Save(comm, 0), 1);
    }
    EXPECT_EQ(RequestContrast(comm, 0, &contrast), 1);
    EXPECT_EQ(contrast, 44);
    // The flag was cleared by the read above even though its query found no room.
    EXPECT_EQ(RequestContrast(comm, 0, &contrast), 0);
}

TEST_F(MeasurementsTest, SynchronousGetterWaitsForTheReplyOfItsOwnCommand)
{
    // The reply is placed before the call, because the test gets no chance to run while the export
    // waits.
    MeterSends("PGA=x05");
    uint8_t pga = 0;
    EXPECT_EQ(RequestPGA(comm, 0, &pga), 1);
    EXPECT_EQ(pga, 5);
    EXPECT_EQ(Written(), (std::vector<std::string>{"PGA?33\r"}));
    // One answered exchange costs a single recorded pause of 100.
    EXPECT_EQ(pauses, (std::vector<uint32_t>{100}));
    // The awaited code has to be cleared again; left set, it would make the next synchronous
    // getter refuse, as the next test shows.
    EXPECT_EQ(Meter().PendingCode, response::None);
}

TEST_F(MeasurementsTest, RequestPGAWhileAReplyIsAwaitedSendsNothing)
{
    float power = 0;
    GetOutputPower(comm, 0, &power);
    Cycle();  // "Pwr?" goes out and its reply is awaited
    ASSERT_EQ(Meter().PendingCode, response::OutputPower);
    // 9 tells the outcomes apart: 5 would mean that the scripted reply was taken, 0 that the
    // output was left unwritten.
    Meter().PGA = 9;
    MeterSends("PGA=x05");

    uint8_t pga = 0;
    EXPECT_EQ(RequestPGA(comm, 0, &pga), 0);

    EXPECT_EQ(pga, 9);
    EXPECT_EQ(Written(), (std::vector<std::string>{"Pwr?95\r"}));
    // The refused call must leave the awaited code alone, since the reply to "Pwr?" is still to be
    // decoded under it.
    EXPECT_EQ(Meter().PendingCode, response::OutputPower);
    EXPECT_TRUE(pauses.empty());  // refused at once, without the wait
}

TEST_F(MeasurementsTest, RefusedReplyKeepsTheValueAndGivesZero)
{
    uint8_t pga = 0;
    uint16_t serial = 0;
    MeterSends("PGA=x05");
    ASSERT_EQ(RequestPGA(comm, 0, &pga), 1);
    MeterSends("S/N=x1234");
    ASSERT_EQ(RequestSN(comm, 0, &serial), 1);

    // The marker is there, but "Err" is not a number. The serial number reply below has no marker
    // either; both forms must leave the stored value as it was.
    MeterSends("PGA=xErr");
    EXPECT_EQ(RequestPGA(comm, 0, &pga), 0);
    EXPECT_EQ(pga, 5);
    MeterSends("S/N=Err");
    EXPECT_EQ(RequestSN(comm, 0, &serial), 0);
    EXPECT_EQ(serial, 0x1234);
}

TEST_F(MeasurementsTest, EndOfDatalogKeepsThePreviousStoredReading)
{
    uint16_t word0 = 0, word1 = 0, word2 = 0;
    float value0 = 0, value1 = 0;
    uint8_t byte = 0;

    MeterSends(kStoredReading);
    // The third word of the reply comes out through the last parameter, behind the values and the
    // byte: 0001, 0002, 0003 give word0 = 1, word1 = 2 and word2 = 3.
    EXPECT_EQ(RequestStoredReading(comm, 0, &word0, &word1, &value0, &value1, &byte, &word2), 1);
    EXPECT_EQ(Written(), (std::vector<std::string>{"Dat?92\r"}));
    // Captures by reference, so the same check reads whatever the latest call has written.
    const auto check = [&] {
        EXPECT_EQ(word0, 1);
        EXPECT_EQ(word1, 2);
        EXPECT_EQ(value0, 1.0f);
        EXPECT_EQ(value1, 2.0f);
        EXPECT_EQ(byte, 7);
        EXPECT_EQ(word2, 3);
    };
    check();

    // Cleared so that the second check proves the export handed the stored reading out again, and
    // not that the variables kept their contents.
    word0 = word1 = word2 = 0;
    value0 = value1 = 0;
    byte = 0;
    MeterSends("End Of Datalog");
    // The end text is no reading, so the result is 0 while the outputs carry the previous one. A
    // caller walking through the log has to stop on the result, not on the values.
    EXPECT_EQ(RequestStoredReading(comm, 0, &word0, &word1, &value0, &value1, &byte, &word2), 0);
    check();
}

TEST_F(MeasurementsTest, NextStoredReadingUpdatesTheCount)
{
    // "Next" is answered with a count, and 0x0011 is 17.
    MeterSends("Num=x0011");
    EXPECT_EQ(RequestNextStoredReading(comm, 0), 1);
    EXPECT_EQ(Written(), (std::vector<std::string>{"Next3C\r"}));

    uint16_t count = 0;
    // The result 0 shows that this call got no reply, so the 17 must have been stored by the
    // "Next" exchange.
    EXPECT_EQ(RequestNumStoredReadings(comm, 0, &count), 0);  // no answer this time
    EXPECT_EQ(count, 17);
}

TEST_F(MeasurementsTest, OnlyTheLowSixteenBitsOfTheIndexNameTheSlot)
{
    float power = -1;
    // 0x10000 has low 16 bits of 0 and so reaches the meter in slot 0. The call with 0x30000 below
    // checks the same for a synchronous getter.
    EXPECT_EQ(GetOutputPower(comm, 0x10000, &power), 1);
    EXPECT_EQ(power, 0.0f);
    EXPECT_EQ(QueueEntries(), (std::vector<QueuedEntry>{{"Pwr?95\r", response::OutputPower}}));

    MeterSends("Num=x0004");
    uint16_t count = 0;
    EXPECT_EQ(RequestNumStoredReadings(comm, 0x30000, &count), 1);
    EXPECT_EQ(count, 4);
}

}  // namespace
}  // namespace tavrin::testing
