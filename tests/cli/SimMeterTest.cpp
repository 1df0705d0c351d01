// The commands against simulated meters: what each prints, how --meter picks a meter, and what
// a changed setting reads back as. Simulated meters start from the factory state: wavelength
// options 365, 385, 405, 450 and 470 nm, working wavelength 405 nm, identity "QX7300 Meter
// v1.25", serial number 42 (43 for the second meter), head serial number 1001.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SimEnvironment.h"

namespace tavrin::test {
namespace {

std::vector<std::string> CsvFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

void ExpectSuccess(const ToolResult& result)
{
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

TEST(ToolList, OneCsvRowPerMeterWhenPiped)
{
    const SimEnvironment sim("meters=2");
    const ToolResult result = sim.Run({"list"});
    ExpectSuccess(result);
    const std::vector<std::string> expected = {"slot,serial_number,name,description,link",
                                               "0,SIM00001,SIM00001,LED Photavo Radiometer,ok",
                                               "1,SIM00002,SIM00002,LED Photavo Radiometer,ok"};
    EXPECT_EQ(Lines(result.out), expected);
}

TEST(ToolInfo, IdentityVersionSerialNumbersDueDatesAndStatus)
{
    const SimEnvironment sim;
    const ToolResult result = sim.Run({"info"});
    ExpectSuccess(result);
    for (const char* line : {"identity           QX7300 Meter v1.25", "software version   1.25",
                             "serial number      42", "head serial number 1001",
                             "adapter serial     SIM00001", "cal due date       06/30/27",
                             "OPR cal due date   12/31/27", "unit status        head present\n"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
    }
}

TEST(ToolMeterChoice, SeveralMetersNeedMeterAndTheErrorListsThem)
{
    const SimEnvironment sim("meters=2");
    const ToolResult result = sim.Run({"info"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find("--meter"), std::string::npos);
    EXPECT_NE(result.err.find("slot 0 SIM00001"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("slot 1 SIM00002"), std::string::npos) << result.err;
}

TEST(ToolMeterChoice, BySlotSerialNumberOrName)
{
    const SimEnvironment sim("meters=2");
    ExpectSuccess(sim.Run({"--meter", "SIM00002", "name", "Bench B"}));
    // Each way of naming the second meter reaches it: its serial number is 43.
    // A name in another case is the one meter so named.
    for (const char* wanted : {"1", "SIM00002", "Bench B", "bench b"}) {
        SCOPED_TRACE(wanted);
        const ToolResult result = sim.Run({"info", "--meter", wanted});
        ExpectSuccess(result);
        EXPECT_NE(result.out.find("serial number      43"), std::string::npos) << result.out;
    }
    const ToolResult first = sim.Run({"--meter", "0", "info"});
    EXPECT_NE(first.out.find("serial number      42"), std::string::npos) << first.out;
    // On Windows names are kept for the user (in the registry), not in this test's folder.
    ExpectSuccess(sim.Run({"--meter", "SIM00002", "name", ""}));
}

TEST(ToolMeterChoice, UnknownMeterIsAnErrorThatListsTheAttachedOnes)
{
    const SimEnvironment sim("meters=2");
    for (const char* wanted : {"Bench Z", "SIM00009", "7"}) {
        SCOPED_TRACE(wanted);
        const ToolResult result = sim.Run({"--meter", wanted, "wavelength"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find(std::string("no meter is called '") + wanted + "'"),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("SIM00002"), std::string::npos) << result.err;
    }
}

TEST(ToolName, SetNameIsKeptAndClearingItGoesBackToTheSerialNumber)
{
    const SimEnvironment sim;
    EXPECT_EQ(sim.Run({"name"}).out, "SIM00001\n");
    const ToolResult set = sim.Run({"name", "Bench, left"});
    ExpectSuccess(set);
    EXPECT_EQ(set.out, "Bench, left\n");
    EXPECT_EQ(sim.Run({"name"}).out, "Bench, left\n");
    // A comma in a name is quoted in CSV.
    EXPECT_EQ(Lines(sim.Run({"list"}).out).at(1),
              "0,SIM00001,\"Bench, left\",LED Photavo Radiometer,ok");
    EXPECT_EQ(sim.Run({"name", ""}).out, "SIM00001\n");
    EXPECT_EQ(sim.Run({"name"}).out, "SIM00001\n");
}

TEST(ToolOptions, ShowsTheFiveOptions)
{
    const SimEnvironment sim;
    const ToolResult result = sim.Run({"options"});
    ExpectSuccess(result);
    EXPECT_EQ(result.out,
              "option 1  365 nm\noption 2  385 nm\noption 3  405 nm\noption 4  450 nm\n"
              "option 5  470 nm\n");
}

// Each run is a fresh simulated meter, so a set reports what the meter read back within the
// same run.
TEST(ToolOptions, SetReportsTheValueTheMeterReadsBack)
{
    const SimEnvironment sim;
    struct Case {
        const char* number;
        const char* value;
        const char* printed;
    };
    for (const Case& c :
         {Case{"1", "450", "option 1  450 nm\n"}, Case{"5", "0", "option 5  0 nm\n"},
          Case{"3", "750", "option 3  750 nm\n"}}) {
        SCOPED_TRACE(std::string(c.number) + " " + c.value);
        const ToolResult result = sim.Run({"options", "set", c.number, c.value});
        ExpectSuccess(result);
        EXPECT_EQ(result.out, c.printed);
    }
}

TEST(ToolWavelength, ShowsAndSets)
{
    const SimEnvironment sim;
    EXPECT_EQ(sim.Run({"wavelength"}).out, "405 nm\n");
    const ToolResult set = sim.Run({"wavelength", "365"});
    ExpectSuccess(set);
    EXPECT_EQ(set.out, "365 nm\n");
}

TEST(ToolWatch, CsvRowsWhenPipedStoppingAtTheCount)
{
    const SimEnvironment sim;
    const ToolResult result = sim.Run({"watch", "--count", "3", "--interval", "0.1"});
    ExpectSuccess(result);
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 4u) << result.out;
    EXPECT_EQ(
        lines[0],
        "time_s,power_W,irradiance_W_per_cm2,temperature_C,time_utc,serial,name,wavelength_nm");
    double previousTime = -1.0;
    for (std::size_t row = 1; row < lines.size(); ++row) {
        SCOPED_TRACE(lines[row]);
        const std::vector<std::string> fields = CsvFields(lines[row]);
        ASSERT_EQ(fields.size(), 8u);
        const double time = std::strtod(fields[0].c_str(), nullptr);
        EXPECT_GT(time, previousTime);
        previousTime = time;
        // The simulated LED gives some 0.85 W at the meter's 405 nm, the head sits near 24 C:
        // fresh readings, not the library's zeros from before the first reply.
        EXPECT_NEAR(std::strtod(fields[1].c_str(), nullptr), 0.85, 0.05);
        EXPECT_GT(std::strtod(fields[2].c_str(), nullptr), 0.0);
        EXPECT_NEAR(std::strtod(fields[3].c_str(), nullptr), 24.0, 2.0);
    }
}

TEST(ToolWatch, DurationBoundsTheRun)
{
    const SimEnvironment sim;
    const ToolResult result = sim.Run({"watch", "--duration", "0.3", "--interval", "0.1"});
    ExpectSuccess(result);
    const std::size_t rows = Lines(result.out).size() - 1;
    EXPECT_GE(rows, 1u);
    EXPECT_LE(rows, 4u);  // samples due at 0, 0.1, 0.2 and 0.3 s
}

}  // namespace
}  // namespace tavrin::test
