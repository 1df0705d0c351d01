// Every command the meter knows, answered so that a host reading the reply by the protocol's
// marker rules gets the meter's own value.
#include <functional>

#include <gtest/gtest.h>

#include "HostReading.h"
#include "MeterLine.h"
#include "sim/LightModel.h"
#include "sim/MeterEmulator.h"

namespace tavrin::sim::testing {
namespace {

// Holds one emulated meter on a clock that stands still unless the test moves it. gtest builds a
// new fixture for each test, so settings changed in one test do not reach the next.
class MeterCommands : public ::testing::Test {
protected:
    MeterCommands() : meter(MakeSetup()) {}

    MeterSetup MakeSetup()
    {
        MeterSetup setup;
        setup.clock = clock.Source();
        return setup;
    }

    // Asks and hands back the host's reading of the reply; fails on "Err".
    HostReading Read(std::string_view command)
    {
        const std::string text = Ask(meter, command);
        EXPECT_NE(text, "Err") << command;
        EXPECT_NE(text, "") << command;
        return HostReading(text);
    }

    // Must stay declared before the meter: members are built in this order, MakeSetup runs while
    // the meter is being built, and the meter's time source keeps a pointer to this clock.
    ManualClock clock;
    MeterEmulator meter;
};

TEST_F(MeterCommands, QueriesGiveTheMetersOwnValues)
{
    const MeterState& s = meter.State();
    const double power = SourcePowerAt(meter.Source(), s.workingWavelength);
    EXPECT_EQ(Read("Sta?").Hex(0, 2), 0x01u);
    EXPECT_NEAR(Read("Pwr?").Float(), power, power * 0.01);
    EXPECT_NEAR(Read("Irr?").Float(), power, power * 0.01);  // open aperture of 1 cm^2
    EXPECT_FLOAT_EQ(Read("Ref?").Float(), s.settings.reference);
    EXPECT_FLOAT_EQ(Read("CLA?").Float(), 0.0f);
    EXPECT_FLOAT_EQ(Read("LGA?").Float(), 1.0f);
    EXPECT_NEAR(Read("Rad?").Hex32(), power / 1.0 * kAdFullScale, kAdFullScale * 0.01);
    EXPECT_NEAR(Read("Tmp?").Float(), 24.0, 1.6);
    EXPECT_EQ(Read("Inp?").Decimal2(), s.settings.inputChannel);
    EXPECT_EQ(Read("Con?").Hex(0, 2), s.settings.contrast);
    EXPECT_EQ(Read("PGA?").Hex(0, 2), s.settings.pga);
    EXPECT_FLOAT_EQ(Read("Set?").Float(), s.settings.irradianceSetPoint);
    EXPECT_EQ(Read("S/N?").Hex(0, 4), s.serialNumber);
    EXPECT_EQ(Read("Mod?").Hex(0, 4), s.settings.mode);
    EXPECT_EQ(Read("Key?").Hex(0, 2), 0u);
    EXPECT_EQ(Read("CLD?").Hex(0, 2), 0u);
    EXPECT_EQ(Read("SWL?").Hex(0, 4), 405u);
    EXPECT_EQ(Read("SHS?").Hex(0, 4), s.headSerialNumber);
    EXPECT_EQ(Read("KGC?").Hex(0, 2), 1u);
    EXPECT_EQ(Read("SGC?").Hex(0, 2), 0u);
    EXPECT_EQ(Read("SCM?").Hex(0, 2), 0u);
    EXPECT_FLOAT_EQ(Read("XR36?").Float(), 1.0f);
    EXPECT_FLOAT_EQ(Read("HG21?").Float(), 100.0f * 1.01f);

    HostReading who = Read("Who?");
    EXPECT_EQ(who.Text(), s.identity);
    EXPECT_FALSE(who.NonHex());
    // Text() hands back at most 20 characters, so a longer identity would reach the host cut
    // short.
    EXPECT_LE(s.identity.size(), 20u);
    EXPECT_NE(s.identity.find(" v1.25"), std::string::npos);

    // Taken as raw text because the name stands behind the last comma. Without a comma rfind gives
    // npos, npos + 1 wraps to 0 and the whole reply is compared.
    const std::string lgc = Ask(meter, "LGC?");
    EXPECT_EQ(lgc.substr(lgc.rfind(',') + 1), "Open aperture");
}

TEST_F(MeterCommands, DateRepliesGiveThreeGroupsInOrder)
{
    struct Row {
        const char* command;
        int first, second, third;
    };
    // The clock's start, 15 March 2024 at 10:00, gives the RTD? and RTC? rows; the other two are
    // the emulator's starting dates. Groups are two characters with one separator, hence the
    // offsets 0, 3 and 6.
    for (const Row& row : {Row{"Cal?", 6, 30, 27}, Row{"SCD?", 12, 31, 27}, Row{"RTD?", 3, 15, 24},
                           Row{"RTC?", 10, 0, 0}}) {
        SCOPED_TRACE(row.command);
        HostReading reading = Read(row.command);
        EXPECT_EQ(reading.DatePart(0), row.first);
        EXPECT_EQ(reading.DatePart(3), row.second);
        EXPECT_EQ(reading.DatePart(6), row.third);
    }
}

TEST_F(MeterCommands, MultiValueReplies)
{
    HostReading fav = Read("Fav?");
    const uint32_t expected[] = {365, 385, 405, 450, 470};
    for (int k = 0; k < 5; ++k) {
        // Five groups of four digits follow one marker without separators, so option 3 starts at 4
        // * 2 = 8.
        EXPECT_EQ(fav.Hex(4 * k, 4), expected[k]) << "option " << k + 1;
    }

    HostReading bus = Read("R1B");
    EXPECT_EQ(bus.Hex(0, 2), 0x2Du);
    EXPECT_EQ(bus.Hex(4, 2), 0x5Au);
    EXPECT_EQ(bus.Hex(17, 2), 0x13u);
    EXPECT_EQ(bus.Hex(20, 2), 0x07u);

    meter.State().settings.offset = -0.25f;
    meter.State().settings.slope = 1.5f;
    HostReading xfr = Read("Xfr?");
    EXPECT_FLOAT_EQ(xfr.FloatAt(0), -0.25f);
    // The second float starts ten places on: eight digits of the first and two characters between
    // them.
    EXPECT_FLOAT_EQ(xfr.FloatAt(10), 1.5f);
}

TEST_F(MeterCommands, OneWireBusWithoutHeadReportsZeros)
{
    meter.State().headPresent = false;
    HostReading bus = Read("R1B");
    EXPECT_EQ(bus.Hex(0, 2), 0u);
    EXPECT_EQ(bus.Hex(4, 2), 0u);
    EXPECT_EQ(Read("Sta?").Hex(0, 2) & 0x01, 0u);
}

// A setting, what its own reply gives the host, and the query that reads it back.
struct RoundTrip {
    const char* set;
    std::function<double(HostReading&)> readSetReply;  // null: the reply is only "OK"
    // Compared only when readSetReply is set; the rows answered by a bare "OK" carry it without
    // effect.
    double expected;
    const char* query;
    std::function<double(HostReading&)> readQuery;
    double expectedBack;
};

double Hex2(HostReading& r)
{
    return r.Hex(0, 2);
}
double Hex4(HostReading& r)
{
    return r.Hex(0, 4);
}
double Float(HostReading& r)
{
    return r.Float();
}
double Decimal(HostReading& r)
{
    return r.Decimal2();
}
double Date1(HostReading& r)
{
    return r.DatePart(0);
}
double Date3(HostReading& r)
{
    return r.DatePart(6);
}

TEST_F(MeterCommands, EverySettingIsEchoedAndReadBack)
{
    // Number forms differ by command. Set and Ref take a float's bytes lowest first, so 0000C842
    // is 0x42C80000, 100.0, while XR40 and HG12 take an x and the highest byte first. Mod, Con and
    // CLD take decimal digits but answer in hex, 40 coming back as 28. SGC and SCM take decimal
    // digits even behind the x: x12 is twelve, whereas SHS=x04D2 is 0x04D2, 1234.
    const RoundTrip rows[] = {
        {"Inp=2", Hex2, 2, "Inp?", Decimal, 2},
        {"Set=0000C842", Float, 100.0, "Set?", Float, 100.0},
        {"Ref=0000003F", Float, 0.5, "Ref?", Float, 0.5},
        {"Mod=65535", Hex4, 65535, "Mod?", Hex4, 65535},
        {"Con=40", Hex2, 40, "Con?", Hex2, 40},
        {"CLD=8", Hex2, 8, "CLD?", Hex2, 8},
        {"RTD=12/31/10", Date1, 12, "RTD?", Date3, 10},
        {"RTC=09:05:00", Date1, 9, "RTC?", Date1, 9},
        {"SWL=x016D", Hex4, 365, "SWL?", Hex4, 365},
        {"SCD=12/31/11", Date3, 11, "SCD?", Date1, 12},
        {"SHS=x04D2", Hex4, 1234, "SHS?", Hex4, 1234},
        {"KGC=x00", Hex2, 0, "KGC?", Hex2, 0},
        {"SGC=x12", Hex2, 12, "SGC?", Hex2, 12},
        {"SCM=x99", Hex2, 99, "SCM?", Hex2, 99},
        {"XR40=x3F800000", Float, 1.0, "XR40?", Float, 1.0},
        {"HG12=xC0200000", Float, -2.5, "HG12?", Float, -2.5},
        {"PGA=x03", nullptr, 3, "PGA?", Hex2, 3},
        {"S/N=0042", nullptr, 42, "S/N?", Hex4, 42},
        {"Cal=01/15/12", nullptr, 1, "Cal?", Date1, 1},
    };
    for (const RoundTrip& row : rows) {
        SCOPED_TRACE(row.set);
        const std::string reply = Ask(meter, row.set);
        ASSERT_NE(reply, "Err");
        if (row.readSetReply) {
            HostReading echo(reply);
            EXPECT_DOUBLE_EQ(row.readSetReply(echo), row.expected);
        } else {
            EXPECT_EQ(reply, "OK");
        }
        HostReading back = Read(row.query);
        EXPECT_DOUBLE_EQ(row.readQuery(back), row.expectedBack);
    }
}

TEST_F(MeterCommands, WavelengthOptionWriteChangesOneOption)
{
    // Two digits of option number, counted from 1, then four of wavelength: option 1 becomes
    // 0x01C2, 450 nm. Option 5 is read below at offset 4 * 4 = 16.
    EXPECT_EQ(Ask(meter, "Fav=x0101C2"), "OK");
    EXPECT_EQ(Ask(meter, "Fav=x05FFFF"), "OK");
    HostReading fav = Read("Fav?");
    EXPECT_EQ(fav.Hex(0, 4), 450u);
    EXPECT_EQ(fav.Hex(4, 4), 385u);
    EXPECT_EQ(fav.Hex(16, 4), 0xFFFFu);
}

TEST_F(MeterCommands, CoefficientsPasswordDefaultsAndZero)
{
    MeterSettings& s = meter.State().settings;
    EXPECT_EQ(Ask(meter, "Xbt=x3F800000"), "OK");
    EXPECT_EQ(Ask(meter, "Xmt=x40000000"), "OK");
    EXPECT_EQ(Ask(meter, "Xbr=x3F000000"), "OK");
    EXPECT_EQ(Ask(meter, "Xmr=xC0200000"), "OK");
    EXPECT_FLOAT_EQ(s.tempOffset, 1.0f);
    EXPECT_FLOAT_EQ(s.tempSlope, 2.0f);
    EXPECT_FLOAT_EQ(s.powerTempOffset, 0.5f);
    EXPECT_FLOAT_EQ(s.powerTempSlope, -2.5f);

    EXPECT_EQ(Ask(meter, "Psw=NORVANE7300"), "OK");
    EXPECT_TRUE(meter.State().serviceUnlocked);
    // A wrong password is refused and also takes back the unlocking that the right one gave.
    EXPECT_EQ(Ask(meter, "Psw=NORVANE7301"), "Err");
    EXPECT_FALSE(meter.State().serviceUnlocked);

    EXPECT_EQ(Ask(meter, "DoCal"), "OK");
    EXPECT_GT(s.offset, 0.0f);
    // Moves the contrast off its default, so that Def has something to restore; the slope and the
    // offset were changed above.
    EXPECT_EQ(Ask(meter, "Con=7"), "Con=x07");
    EXPECT_EQ(Ask(meter, "Def"), "OK");
    EXPECT_EQ(s.contrast, meter.State().defaults.contrast);
    EXPECT_FLOAT_EQ(s.tempSlope, 1.0f);
    EXPECT_FLOAT_EQ(s.offset, 0.0f);
    EXPECT_EQ(Ask(meter, "Save"), "OK");
    EXPECT_EQ(meter.State().saveCount, 1u);
}

TEST_F(MeterCommands, ImpossibleValuesAreRefused)
{
    // The rows cover dates and times that do not exist, too few or too many digits, a missing x,
    // option numbers outside 1 to 5, values over 16 or 8 bits, incomplete names, and query or set
    // forms that the command does not have.
    for (const char* command :
         {"RTD=13/01/10", "RTD=02/30/11", "RTC=24:00:00",  "SCD=00/10/11",  "Cal=1/1",
          "S/N=42",       "S/N=12345",    "KGC=x123",      "KGC=7",         "Fav=x0601C2",
          "Fav=x0001C2",  "Fav=x01C2",    "Inp=abc",       "Mod=65536",     "Con=256",
          "XR?",          "XR4?",         "HG1=x3F800000", "XR40=3F800000", "Set=0000C84",
          "SWL=365",      "Next?",        "Pwr=1",         "Psw=short"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Ask(meter, command), "Err");
    }
    EXPECT_EQ(meter.State().settings.contrast, 32);
}

TEST_F(MeterCommands, WavelengthOutsideTheOpticsKeepsTheOldOne)
{
    // A wavelength out of range is not answered with "Err": the reply carries the wavelength still
    // in force.
    EXPECT_EQ(Read("SWL=x0064").Hex(0, 4), 405u);  // 100 nm
    EXPECT_EQ(Read("SWL=x03E8").Hex(0, 4), 405u);  // 1000 nm
    EXPECT_EQ(meter.State().workingWavelength, 405);
}

TEST_F(MeterCommands, ReadingsFollowTheWorkingWavelength)
{
    const float atPeak = Read("Pwr?").Float();
    Read("SWL=x016D");  // 365 nm, far from the 405 nm LED
    const float offPeak = Read("Pwr?").Float();
    EXPECT_LT(offPeak, atPeak / 10);
    // The tolerance is taken from the off-peak value itself, since 1 % of the peak would hide an
    // error here.
    EXPECT_NEAR(offPeak, SourcePowerAt(meter.Source(), 365), offPeak * 0.01);

    // A wavelength calibration factor scales the readings of its entry.
    Read("XR36=x40000000");
    // The factor 0x40000000 is 2.0, and 2 % of the old reading is 1 % of the doubled one.
    EXPECT_NEAR(Read("Pwr?").Float(), 2 * offPeak, offPeak * 0.02);
}

TEST_F(MeterCommands, CustomLightGuideSetsTheIrradianceArea)
{
    Read("CLD=10");  // 10 mm: 0.785 cm^2
    const float area = Read("LGA?").Float();
    EXPECT_NEAR(area, 0.7854, 1e-3);
    EXPECT_FLOAT_EQ(Read("CLA?").Float(), area);
    const float power = Read("Pwr?").Float();
    // With 10 mm the area is pi * 0.5^2 = 0.785 cm^2, so the irradiance is about 1.27 times the
    // power figure.
    EXPECT_NEAR(Read("Irr?").Float(), power / area, power / area * 0.01);
    const std::string lgc = Ask(meter, "LGC?");
    EXPECT_EQ(lgc.substr(lgc.rfind(',') + 1), "Custom 10 mm LG");
}

TEST_F(MeterCommands, ClockAdvancesAndTemperatureDrifts)
{
    Ask(meter, "RTD=12/31/10");
    Ask(meter, "RTC=23:59:30");
    // 23:59:30 plus 45 s is 00:00:15 on the next day, so month, day and year all roll over, from
    // 12/31/10 to 1/1/11.
    clock.now += std::chrono::seconds(45);
    HostReading date = Read("RTD?");
    EXPECT_EQ(date.DatePart(0), 1);
    EXPECT_EQ(date.DatePart(3), 1);
    EXPECT_EQ(date.DatePart(6), 11);
    EXPECT_EQ(Read("RTC?").DatePart(6), 15);

    const float before = Read("Tmp?").Float();
    clock.now += std::chrono::minutes(15);  // a quarter of the drift period
    const float after = Read("Tmp?").Float();
    EXPECT_GT(std::abs(after - before), 1.0f);
    EXPECT_LT(std::abs(after - before), 2.0f);
}

TEST(MeterNoise, SameSeedSameReadingsOtherSeedOtherReadings)
{
    ManualClock clock;
    auto powerReadings = [&](uint64_t seed) {
        // Each call builds a new emulator, which starts the noise sequence over; the clock stands
        // still, so the seed is the only thing that differs. Two readings are joined so that the
        // sequence is compared and not just its first value.
        MeterSetup setup;
        setup.clock = clock.Source();
        setup.noiseSeed = seed;
        MeterEmulator meter(setup);
        return Ask(meter, "Pwr?") + Ask(meter, "Pwr?");
    };
    EXPECT_EQ(powerReadings(7), powerReadings(7));
    EXPECT_NE(powerReadings(7), powerReadings(8));
}

}  // namespace
}  // namespace tavrin::sim::testing
