// The data log walk and the two reply number modes.
#include <gtest/gtest.h>

#include "HostReading.h"
#include "MeterLine.h"
#include "sim/DataLog.h"
#include "sim/MeterEmulator.h"

namespace tavrin::sim::testing {
namespace {

struct DecodedReading {
    uint32_t number, wavelength, date, channel;
    float power, irradiance;
};

// The stored-reading layout as a host reads it, in either of the meter's two forms.
DecodedReading Decode(std::string_view text)
{
    HostReading r{text};
    // The hex form counts from behind "Dat=x". The decimal form has no x, so Hex counts from the
    // start of the text and its offsets include the four characters of "Dat=": the channel is at
    // 28 in one and at 4 + 28 = 32 in the other. FloatAt counts from behind the marker in both, so
    // its offsets stay the same.
    if (text.find("Dat=x") != std::string_view::npos) {
        return {r.Hex(0, 4), r.Hex(4, 4), r.Hex(8, 4), r.Hex(28, 2), r.FloatAt(12), r.FloatAt(20)};
    }
    return {r.Hex(4, 4), r.Hex(8, 4), r.Hex(12, 4), r.Hex(32, 2), r.FloatAt(12), r.FloatAt(20)};
}

class MeterDataLog : public ::testing::Test {
protected:
    MeterSetup MakeSetup()
    {
        MeterSetup setup;
        setup.clock = clock.Source();
        return setup;
    }
    // Declared before the meter, whose time source keeps a pointer to it.
    ManualClock clock;
    MeterEmulator meter{MakeSetup()};
};

TEST_F(MeterDataLog, WalkVisitsEveryReadingThenEndOfDatalog)
{
    EXPECT_EQ(HostReading(Ask(meter, "Num?")).Hex(0, 4), 3u);
    const auto& log = meter.State().dataLog;
    std::size_t visited = 0;
    for (std::string text = Ask(meter, "Dat?"); text != kEndOfDatalog; text = Ask(meter, "Dat?")) {
        // Stops the loop if Next ever fails to move on; without it a stuck walk would go on for
        // ever.
        ASSERT_LT(visited, log.size()) << "the walk does not end";
        SCOPED_TRACE(text);
        const DecodedReading reading = Decode(text);
        EXPECT_EQ(reading.number, visited + 1);
        EXPECT_EQ(HostReading(Ask(meter, "Rec?")).Hex(0, 4), visited + 1);
        EXPECT_EQ(reading.wavelength, 405u);
        // Packed as year << 9, month << 5 and day: 15 March 2024 gives 12288 + 96 + 15 = 12399,
        // 0x306F.
        EXPECT_EQ(reading.date, (24u << 9) | (3u << 5) | 15u);
        EXPECT_EQ(reading.channel, 1u);
        EXPECT_FLOAT_EQ(reading.power, log[visited].power);
        EXPECT_FLOAT_EQ(reading.irradiance, log[visited].irradiance);
        // Next moves the walk but answers with the number of readings, 3 each time, not with the
        // new position.
        EXPECT_EQ(HostReading(Ask(meter, "Next")).Hex(0, 4), 3u);
        ++visited;
    }
    EXPECT_EQ(visited, 3u);
    // Past the last reading the position reads 0, while the readings themselves count from 1.
    EXPECT_EQ(HostReading(Ask(meter, "Rec?")).Hex(0, 4), 0u);
    Ask(meter, "Next");  // past the end stays past the end
    EXPECT_EQ(Ask(meter, "Dat?"), kEndOfDatalog);
    // "Num?" starts the walk again.
    Ask(meter, "Num?");
    EXPECT_EQ(Decode(Ask(meter, "Dat?")).number, 1u);
}

TEST_F(MeterDataLog, DLogAddsThePresentReadingAtTheEnd)
{
    Ask(meter, "SWL=x01C2");
    EXPECT_EQ(HostReading(Ask(meter, "DLog")).Hex(0, 4), 4u);
    EXPECT_EQ(HostReading(Ask(meter, "Num?")).Hex(0, 4), 4u);
    // Num? has just put the walk on reading 1, so three steps reach the new reading 4.
    for (int i = 0; i < 3; ++i) {
        Ask(meter, "Next");
    }
    const DecodedReading added = Decode(Ask(meter, "Dat?"));
    EXPECT_EQ(added.number, 4u);
    EXPECT_EQ(added.wavelength, 450u);
}

TEST_F(MeterDataLog, FullLogRefusesAndShowsInTheStatus)
{
    // Three readings are stored at the start, so one more fits and the second DLog is refused; bit
    // 3 of the status then shows the full log.
    meter.State().logCapacity = 4;
    EXPECT_NE(Ask(meter, "DLog"), "Err");
    EXPECT_EQ(Ask(meter, "DLog"), "Err");
    EXPECT_EQ(HostReading(Ask(meter, "Sta?")).Hex(0, 2) & 0x08, 0x08u);
}

TEST_F(MeterDataLog, DecimalModeRecordHasNoMarkerButTheSameValues)
{
    // Puts the walk on the first reading. Dat? does not move it, so both forms below describe the
    // same reading; only the marker goes, and the digits stay hexadecimal.
    Ask(meter, "Num?");
    const std::string hexForm = Ask(meter, "Dat?");
    Ask(meter, "Dec");
    const std::string decimalForm = Ask(meter, "Dat?");
    EXPECT_TRUE(decimalForm.starts_with("Dat="));
    EXPECT_EQ(decimalForm.find('x'), std::string::npos);
    const DecodedReading a = Decode(hexForm);
    const DecodedReading b = Decode(decimalForm);
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.wavelength, b.wavelength);
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.channel, b.channel);
    EXPECT_FLOAT_EQ(a.power, b.power);
    EXPECT_FLOAT_EQ(a.irradiance, b.irradiance);
}

// In decimal mode numbers come bare, so a host's hex reading finds no marker.
TEST_F(MeterDataLog, DecimalModeRepliesCarryNoMarker)
{
    struct Row {
        const char* command;
        const char* reply;  // exact text, or "" when only the absence of markers is checked
    };
    meter.State().settings.offset = 0.25f;
    EXPECT_EQ(Ask(meter, "Dec"), "OK");
    for (const Row& row : {Row{"Sta?", "1"}, Row{"Con?", "32"}, Row{"Inp?", "1"}, Row{"Mod?", "0"},
                           Row{"SWL?", "405"}, Row{"S/N?", "42"}, Row{"Num?", "3"},
                           Row{"Ref?", "1"}, Row{"Fav?", "365,385,405,450,470"},
                           Row{"R1B", "45,90,19,7"}, Row{"Xfr?", "0.25,1"}, Row{"XR40?", "1"},
                           Row{"Pwr?", ""}, Row{"Rad?", ""}, Row{"Tmp?", ""}, Row{"Con=9", "9"}}) {
        SCOPED_TRACE(row.command);
        const std::string text = Ask(meter, row.command);
        if (*row.reply != '\0') {
            EXPECT_EQ(text, row.reply);
        }
        EXPECT_EQ(text.find_first_of("x="), std::string::npos) << text;
        HostReading reading(text);
        // Called for its side effect: the search for a marker sets the flag that NonHex() reports,
        // and the value is dropped.
        reading.Hex(0, 2);
        EXPECT_TRUE(reading.NonHex());
    }
    EXPECT_EQ(Ask(meter, "Hex"), "OK");
    HostReading reading(Ask(meter, "Sta?"));
    EXPECT_EQ(reading.Hex(0, 2), 1u);
    EXPECT_FALSE(reading.NonHex());
}

}  // namespace
}  // namespace tavrin::sim::testing
